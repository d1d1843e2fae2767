// The contacts list of the menu "БКовцы" (30 slots in the configuration), its editor
// PanelBKoff and the character search PanelFCar. The commands are one set of actions shown in
// both the main window's menu and W2's.
#pragma once

#include "app/ConfigLines.h"

#include <QObject>
#include <array>
#include <string>
#include <vector>

class Browser;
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
    Contacts(ShellContext& ctx, Browser& w2, QWidget* panelHost, QObject* parent);

    // Item 0 "Ред. список..." (action New), then the 30 contact items.
    [[nodiscard]] std::vector<QAction*> MenuEntries() const;
    // Appends them to `menu`.
    void AddTo(QMenu* menu) const;
    QAction* EditListItem() const { return m_editListItem; }
    QAction* On(int k) const { return m_on.at(std::size_t(k - 1)); }
    QAction* FindCharacterItem() const { return m_findCharacterItem; }  // FindChar

    // Captions from the configuration; an empty slot's item is hidden.
    void LoadContactsMenu();
    // The name in slot k (1..30) as the configuration held it at the last load.
    [[nodiscard]] std::string ContactName(int k) const;

    void OpenContact(int k);
    void OpenContactsEditor();
    void SlotEdited();  // SP1Change
    void SaveContact();
    void OpenCharacterSearch();  // FindCharExecute
    void FindCharacter();
    void CloseContactsEditor();   // XPButton4Click
    void CloseCharacterSearch();  // XPButton47Click

    PopupPanel* ContactsEditor() const { return m_contactsEditor; }
    PopupPanel* CharacterSearch() const { return m_characterSearch; }
    SlotSpinBox* SlotField() const { return m_slotField; }        // SP1
    QLineEdit* ContactEdit() const { return m_contactEdit; }      // BKoffEdit1
    QLineEdit* CharacterEdit() const { return m_characterEdit; }  // EditChar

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
    Browser& m_w2;
    QAction* m_editListItem = nullptr;
    QAction* m_findCharacterItem = nullptr;
    std::array<QAction*, kSlots> m_on{};
    PopupPanel* m_contactsEditor = nullptr;
    SlotSpinBox* m_slotField = nullptr;
    QLineEdit* m_contactEdit = nullptr;
    PopupPanel* m_characterSearch = nullptr;
    QLineEdit* m_characterEdit = nullptr;
};
