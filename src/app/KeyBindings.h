// The shortcuts of the toolbar entries and the menu commands, as the settings hold them
// (kShortcutRows, one settings.ini key each): given to the entries' actions, shown in their
// tooltips and changed from the list of keys. A key another entry holds, or one the game view,
// the fight hotkeys or the menus' access letters need, is refused and said why.
#pragma once

#include "app/ShortcutTable.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QAction;
class Settings;

class KeyBindings : public QObject {
    Q_OBJECT
public:
    KeyBindings(Settings& settings, QObject* parent);

    // Gives `action` the shortcut of the row of `entry` (its own object name when empty), and
    // so on for the entries of its submenu; an entry without a row keeps what it has.
    void Bind(QAction* action, const QString& entry = QString());
    // Every entry given to Bind with a row, in the table's order.
    [[nodiscard]] QList<const ShortcutRow*> BoundRows() const;
    [[nodiscard]] QAction* ActionOf(const ShortcutRow& row) const;
    // The entry's caption as the list shows it: its menu text without access marker and dots.
    [[nodiscard]] QString CaptionOf(const ShortcutRow& row) const;
    // What the row's key is now (the setting, or the default where the setting cannot be used).
    [[nodiscard]] QList<QKeySequence> KeysOf(const ShortcutRow& row) const;

    // Why `keys` cannot be the shortcut of `row`, naming the entry that holds it; empty when it
    // can. No keys (none) can always be.
    [[nodiscard]] QString Refusal(const ShortcutRow& row, const QKeySequence& keys) const;
    // Sets the row's shortcut unless refused; the refusal's text, or empty when set.
    QString Assign(const ShortcutRow& row, const QKeySequence& keys);
    QString RestoreDefault(const ShortcutRow& row);

    // Why a key is never a shortcut of ours (the game view's, the fight hotkeys', the menus');
    // empty when it may be.
    [[nodiscard]] static QString ReservedBy(const QKeySequence& keys);
    // "Ctrl+Shift+F" as the user's desktop writes it; several joined by ", ".
    [[nodiscard]] static QString Shown(const QList<QKeySequence>& keys);

signals:
    // A row's keys changed (from the list, or its setting).
    void KeysChanged(const ShortcutRow& row);

private:
    void Resolve();
    void Apply(const ShortcutRow& row);
    [[nodiscard]] const ShortcutRow* HolderOf(const QKeySequence& keys,
                                              const ShortcutRow* except) const;

    Settings& m_settings;
    std::array<QPointer<QAction>, kShortcutCount> m_actions{};
    std::array<QList<QKeySequence>, kShortcutCount> m_keys{};  // resolved, in the table's order
};
