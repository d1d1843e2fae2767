/*
 * Lets the user pick an entry from a list, press a new key combination for it and hand that to
 * KeyBindings, which decides whether it is allowed. The field collects a combination without
 * judging it; assigning or restoring a default asks KeyBindings and shows its refusal or a
 * confirmation in the status label. The list is rebuilt from KeyBindings when the panel opens and
 * on each KeysChanged, so it shows the keys in force, while the field may hold a combination not
 * yet assigned.
 */
#include "app/KeysPanel.h"

#include "app/Controls.h"
#include "app/KeyBindings.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

KeyCaptureField::KeyCaptureField(QWidget* parent) : QLineEdit(parent) {
    // Besides keeping typed text out, read-only makes TakesEnter in MainWindow.cpp answer false
    // here, so Enter can press the panel's main button.
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
}

void KeyCaptureField::SetKeys(const QKeySequence& keys) {
    // The sequence is kept beside the text, so Keys() never has to parse the desktop's native
    // spelling back.
    m_keys = keys;
    setText(keys.toString(QKeySequence::NativeText));
}

// The keys held by a shortcut come here too: the field is where a shortcut is chosen.
bool KeyCaptureField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            // Accepting the override makes Qt deliver the combination as an ordinary key press;
            // otherwise an action holding it would run instead.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void KeyCaptureField::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift does not count here: Shift+Delete still empties the field, while Ctrl+Delete is taken
    // as a combination.
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A modifier pressed alone leaves the value as it is: for Ctrl+K the Ctrl press is swallowed
    // here and the K press, carrying Ctrl, sets the field.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_unknown || key == 0) {
        event->accept();
        return;
    }
    if (plain && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->ignore();  // the panel's: close, or press its main button
        return;
    }
    if (plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        SetKeys(QKeySequence());
        event->accept();
        return;
    }
    // The keypad flag is dropped, so Ctrl+5 gives the same sequence from the keypad as from the
    // main row.
    SetKeys(QKeySequence(QKeyCombination(mods & ~Qt::KeypadModifier, Qt::Key(key))));
    event->accept();
}

KeysPanel::KeysPanel(QWidget* parent, KeyBindings& keys)
    : PopupPanel(parent, "PanelKeys", 330, 292, true), m_keys(keys) {
    QGroupBox* box = MakeGroupBox(this, "KeysBox", QStringLiteral("Клавиши:"), 4, 2, 322, 222);
    m_list = new QTreeWidget(box);
    m_list->setObjectName(QStringLiteral("KeysList"));
    m_list->setAccessibleName(QStringLiteral("Клавиши"));
    m_list->setGeometry(6, 16, 310, 200);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Команда"), QStringLiteral("Клавиши")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The last column would otherwise stretch too, instead of fitting its contents.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* caption = new QLabel(QStringLiteral("Новые клавиши:"), this);
    caption->setObjectName(QStringLiteral("KeysFieldCaption"));
    caption->setGeometry(8, 230, 96, 20);
    m_field = new KeyCaptureField(this);
    m_field->setObjectName(QStringLiteral("KeysField"));
    m_field->setAccessibleName(QStringLiteral("Новые клавиши"));
    m_field->setGeometry(106, 230, 120, 20);
    caption->setBuddy(m_field);
    QPushButton* assign =
        MakeButton(this, "KeysAssign", QStringLiteral("Назначить"), 232, 229, 92, 22);
    QPushButton* reset =
        MakeButton(this, "KeysDefault", QStringLiteral("По умолчанию"), 8, 256, 110, 22);
    QPushButton* close = MakeButton(this, "KeysClose", QStringLiteral("X"), 304, 256, 20, 22);
    SetMainButton(assign);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("KeysStatus"));
    m_status->setWordWrap(true);
    m_status->setGeometry(122, 254, 178, 36);

    connect(assign, &QPushButton::clicked, this, [this] { AssignKeys(); });
    connect(reset, &QPushButton::clicked, this, [this] { RestoreDefaultKeys(); });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        if (const ShortcutRow* row = ChosenRow()) {
            const QList<QKeySequence> now = m_keys.KeysOf(*row);
            // The field holds one sequence, so a row with several keys shows its first here; the
            // list shows them all.
            m_field->SetKeys(now.isEmpty() ? QKeySequence() : now.front());
        }
        // The last message was about the entry chosen before.
        m_status->clear();
    });
    connect(&m_keys, &KeyBindings::KeysChanged, this, [this] { FillList(); });
}

void KeysPanel::ToggleKeysList() {
    if (isHidden())
        FillList();
    Toggle();
}

void KeysPanel::FillList() {
    // Read before clear(), which deletes the items; the row pointer does not belong to them and
    // stays usable for the comparison below.
    const ShortcutRow* chosen = ChosenRow();
    // Without this, clearing and reselecting would run the currentItemChanged handler, overwriting
    // the field and wiping the status on every refill.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const ShortcutRow* row : m_keys.BoundRows()) {
        auto* item = new QTreeWidgetItem(
            m_list, {m_keys.CaptionOf(*row), KeyBindings::Shown(m_keys.KeysOf(*row))});
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(row)));
        if (row == chosen)
            m_list->setCurrentItem(item);
    }
    // Nothing was chosen, or its row is gone: take the first. The field is filled by hand because
    // the list's signals are blocked; when the chosen row is found again, the field keeps what it
    // holds.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
        const QList<QKeySequence> now = m_keys.KeysOf(*ChosenRow());
        m_field->SetKeys(now.isEmpty() ? QKeySequence() : now.front());
    }
}

const ShortcutRow* KeysPanel::ChosenRow() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    return item
               ? reinterpret_cast<const ShortcutRow*>(item->data(0, Qt::UserRole).value<quintptr>())
               : nullptr;
}

bool KeysPanel::AssignKeys() {
    const ShortcutRow* row = ChosenRow();
    if (row == nullptr)
        return false;
    // An empty field is passed on as well and takes the shortcut away. After a refusal the field
    // keeps the rejected combination.
    const QString refusal = m_keys.Assign(*row, m_field->Keys());
    m_status->setText(
        refusal.isEmpty() ? QStringLiteral("Назначено: %1").arg(m_keys.CaptionOf(*row)) : refusal);
    return refusal.isEmpty();
}

bool KeysPanel::RestoreDefaultKeys() {
    const ShortcutRow* row = ChosenRow();
    if (row == nullptr)
        return false;
    const QString refusal = m_keys.RestoreDefault(*row);
    m_status->setText(
        refusal.isEmpty() ? QStringLiteral("Назначено: %1").arg(m_keys.CaptionOf(*row)) : refusal);
    // Read back after the attempt, so the field shows the keys in force whether the default was
    // set or refused.
    const QList<QKeySequence> now = m_keys.KeysOf(*row);
    m_field->SetKeys(now.isEmpty() ? QKeySequence() : now.front());
    return refusal.isEmpty();
}
