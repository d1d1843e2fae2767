// The list of keys ("Клавиши"): every toolbar entry and menu command with its shortcut, and the
// field that takes a new one. A key another entry holds, or one the game needs, is refused and
// the line under the list says why, naming the entry that holds it.
#pragma once

#include "app/PopupPanel.h"

#include <QKeySequence>
#include <QLineEdit>

class KeyBindings;
class QLabel;
class QPushButton;
class QTreeWidget;
struct ShortcutRow;

// Takes the next key combination pressed as its value; Backspace or Delete empties it (no
// shortcut). Tab, Escape and Enter keep their meaning in the panel.
class KeyCaptureField : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyCaptureField(QWidget* parent);
    [[nodiscard]] QKeySequence Keys() const { return m_keys; }
    void SetKeys(const QKeySequence& keys);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QKeySequence m_keys;
};

class KeysPanel : public PopupPanel {
    Q_OBJECT
public:
    KeysPanel(QWidget* parent, KeyBindings& keys);

    // Opens with the list as it is now.
    void ToggleKeysList();
    [[nodiscard]] QTreeWidget* List() const { return m_list; }
    [[nodiscard]] KeyCaptureField* Field() const { return m_field; }
    [[nodiscard]] QLabel* Status() const { return m_status; }
    // Gives the chosen entry the keys of the field; false (and the reason shown) when refused.
    bool AssignKeys();
    bool RestoreDefaultKeys();

private:
    void FillList();
    [[nodiscard]] const ShortcutRow* ChosenRow() const;

    KeyBindings& m_keys;
    QTreeWidget* m_list = nullptr;
    KeyCaptureField* m_field = nullptr;
    QLabel* m_status = nullptr;
};
