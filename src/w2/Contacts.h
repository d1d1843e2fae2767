// The contacts list of the menu "БКовцы" (30 slots in the configuration), its editor
// PanelBKoff and the character search PanelFCar. The commands are one set of actions shown in
// both the main window's menu and W2's.
#pragma once

#include "app/ConfigLines.h"

#include <QObject>
#include <array>
#include <string>
#include <vector>

class PopupPanel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class SlotSpinBox;
struct ShellContext;

class Contacts : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = cfg::kContactCount;

    // The panels are put on `panelHost` (the main window's client area).
    Contacts(ShellContext& ctx, QWidget* panelHost, QObject* parent);

    // Item 0 "Ред. список..." (action New), then the 30 contact items.
    [[nodiscard]] std::vector<QAction*> MenuEntries() const;
    // Appends them to `menu`.
    void AddTo(QMenu* menu) const;
    QAction* New() const { return m_new; }
    QAction* On(int k) const { return m_on.at(std::size_t(k - 1)); }
    QAction* FindChar() const { return m_findChar; }

    // Captions from the configuration; an empty slot's item is hidden.
    void LoadContactsMenu();
    // The name in slot k (1..30) as the configuration held it at the last load.
    [[nodiscard]] std::string ContactName(int k) const;

    void OpenContact(int k);
    void OpenContactsEditor();
    void SP1Change();
    void SaveContact();
    void FindCharExecute();
    void FindCharacter();
    void XPButton4Click();
    void XPButton47Click();

    PopupPanel* PanelBKoff() const { return m_panelBKoff; }
    PopupPanel* PanelFCar() const { return m_panelFCar; }
    SlotSpinBox* SP1() const { return m_sp1; }
    QLineEdit* BKoffEdit1() const { return m_bkoffEdit1; }
    QLineEdit* EditChar() const { return m_editChar; }

signals:
    void ShowW2Requested();
    void HideW2Requested();
    void ShowMainWindowRequested();
    // The contacts editor refused characters the game cannot take; `word` is for the status line.
    void TextRefused(const QString& word);

private:
    void BuildEditor(QWidget* host);
    void BuildSearch(QWidget* host);

    ShellContext& m_ctx;
    QAction* m_new = nullptr;
    QAction* m_findChar = nullptr;
    std::array<QAction*, kSlots> m_on{};
    PopupPanel* m_panelBKoff = nullptr;
    SlotSpinBox* m_sp1 = nullptr;
    QLineEdit* m_bkoffEdit1 = nullptr;
    PopupPanel* m_panelFCar = nullptr;
    QLineEdit* m_editChar = nullptr;
};
