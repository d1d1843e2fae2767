/*
 * Resolves which keys each row of kShortcutRows has and puts them on the menu actions bound to
 * those rows. Assign and RestoreDefault only write to the settings; the Settings::Changed handler
 * then resolves all rows again and updates those whose keys differ. m_keys and m_actions share the
 * index from ShortcutIndex, so keys can be resolved before an action is bound. Rows are told apart
 * by address, so callers must pass elements of the table itself, not copies.
 */
#include "app/KeyBindings.h"

#include "app/Settings.h"

#include <QAction>
#include <QMenu>

namespace {

// Drops entries Qt cannot read, so text with no readable key gives an empty list. Resolve tells
// that apart from text that is empty itself.
QList<QKeySequence> Parsed(std::string_view text) {
    QList<QKeySequence> keys;
    for (const QKeySequence& k : QKeySequence::listFromString(
             QString::fromLatin1(text.data(), qsizetype(text.size())), QKeySequence::PortableText))
        if (!k.isEmpty() && k[0].key() != Qt::Key_unknown)
            keys.append(k);
    return keys;
}

bool IsLetterOrDigit(Qt::Key key) {
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

}  // namespace

KeyBindings::KeyBindings(Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    setObjectName(QStringLiteral("KeyBindings"));
    Resolve();
    connect(&m_settings, &Settings::Changed, this, [this](const QString& key) {
        if (!key.startsWith(QLatin1String("keys/")))
            return;
        // A change in one row can take a key from a later row or free it, so all rows are
        // compared, not just the one named by `key`.
        const auto before = m_keys;
        Resolve();
        for (const ShortcutRow& row : kShortcutRows)
            if (m_keys[ShortcutIndex(row)] != before[ShortcutIndex(row)]) {
                Apply(row);
                emit KeysChanged(row);
            }
    });
}

QString KeyBindings::ReservedBy(const QKeySequence& keys) {
    if (keys.isEmpty())
        return {};
    if (keys.count() > 1)
        return QStringLiteral("нужна одна комбинация клавиш");
    const QKeyCombination combo = keys[0];
    const Qt::Key key = combo.key();
    // The keypad flag would break the exact comparisons below: without it, Alt with the keypad 5
    // is refused just like Alt+5.
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers() & ~Qt::KeypadModifier;
    // Tested before the modifiers, so Ctrl+F1 is refused as well as F1.
    if (key == Qt::Key_F1 || key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab || key == Qt::Key_Pause)
        return QStringLiteral("клавиша боя");
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("клавиша панелей");
    // Shift alone is not enough: Shift+F5 is refused, Ctrl+F5 passes.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QStringLiteral("клавиша игры: нужны Ctrl или Alt");
    if (mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier)) {
        // Codes above 0xff and below Key_Escape are characters outside Latin-1, such as Cyrillic
        // letters. Function keys lie above Key_Escape, so Alt+F5 passes.
        if (IsLetterOrDigit(key) || (key > 0xff && key < Qt::Key_Escape))
            return QStringLiteral("буква меню");
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V ||
                                        key == Qt::Key_X || key == Qt::Key_Z || key == Qt::Key_Y))
        return QStringLiteral("клавиша правки текста");
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (key == Qt::Key_Z || key == Qt::Key_V))
        return QStringLiteral("клавиша правки текста");
    return {};
}

QString KeyBindings::Shown(const QList<QKeySequence>& keys) {
    QStringList parts;
    for (const QKeySequence& k : keys)
        parts.append(k.toString(QKeySequence::NativeText));
    return parts.join(QStringLiteral(", "));
}

// The settings' keys, row by row in the table's order: one that cannot be parsed, is reserved
// or is held by an earlier row (settings.ini edited by hand) is that row's default instead, as
// far as the default is free.
void KeyBindings::Resolve() {
    for (const ShortcutRow& row : kShortcutRows) {
        QList<QKeySequence>& keys = m_keys[ShortcutIndex(row)];
        keys.clear();
        // Looks only at rows before this one, which are already resolved in this pass; later rows
        // still hold their old keys. On a clash the earlier row therefore wins.
        const auto usable = [&](const QKeySequence& k) {
            for (const ShortcutRow& earlier : kShortcutRows) {
                if (&earlier == &row)
                    break;
                if (m_keys[ShortcutIndex(earlier)].contains(k))
                    return false;
            }
            return ReservedBy(k).isEmpty();
        };
        const std::string text = m_settings.Value(row.key);
        bool good = true;
        QList<QKeySequence> wanted = Parsed(text);
        // Empty text is a valid choice and leaves the row without a shortcut; only text that
        // yields no key counts as bad.
        if (wanted.isEmpty() && !text.empty())
            good = false;
        // One bad key discards the row's whole list: "Ctrl+F5; F5" loses Ctrl+F5 too, because
        // plain F5 is reserved. The defaults are then checked one by one, so those still free are
        // kept.
        for (const QKeySequence& k : wanted)
            good = good && usable(k);
        if (!good) {
            wanted.clear();
            for (const QKeySequence& k : Parsed(row.fallback))
                if (usable(k))
                    wanted.append(k);
        }
        keys = wanted;
    }
}

void KeyBindings::Bind(QAction* action, const QString& entry) {
    if (action == nullptr)
        return;
    // Entries of a submenu are bound by their own object names; `entry` stands in only for the
    // name of the outer action.
    if (QMenu* sub = action->menu())
        for (QAction* a : sub->actions())
            Bind(a);
    // Held in a variable because the string_view passed to FindShortcutRow points into it.
    const QByteArray name = (entry.isEmpty() ? action->objectName() : entry).toLatin1();
    const ShortcutRow* row = FindShortcutRow(std::string_view(name.constData(), name.size()));
    if (row == nullptr)
        return;
    m_actions[ShortcutIndex(*row)] = action;
    Apply(*row);
}

void KeyBindings::Apply(const ShortcutRow& row) {
    QAction* action = m_actions[ShortcutIndex(row)];
    if (action == nullptr)
        return;
    const QList<QKeySequence>& keys = m_keys[ShortcutIndex(row)];
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
}

QList<const ShortcutRow*> KeyBindings::BoundRows() const {
    QList<const ShortcutRow*> rows;
    for (const ShortcutRow& row : kShortcutRows)
        if (m_actions[ShortcutIndex(row)])
            rows.append(&row);
    return rows;
}

QAction* KeyBindings::ActionOf(const ShortcutRow& row) const {
    return m_actions[ShortcutIndex(row)];
}

QString KeyBindings::CaptionOf(const ShortcutRow& row) const {
    const QAction* action = m_actions[ShortcutIndex(row)];
    if (action == nullptr)
        return QString::fromLatin1(row.entry.data(), qsizetype(row.entry.size()));
    const QString caption = action->text();
    QString out;
    // Skips the mnemonic mark and keeps the character after it, so "&&" gives "&". With the dots
    // cut below, "&Open..." becomes "Open".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QChar(0x2026)))
        out.chop(1);
    return out.trimmed();
}

QList<QKeySequence> KeyBindings::KeysOf(const ShortcutRow& row) const {
    return m_keys[ShortcutIndex(row)];
}

const ShortcutRow* KeyBindings::HolderOf(const QKeySequence& keys,
                                         const ShortcutRow* except) const {
    for (const ShortcutRow& row : kShortcutRows)
        if (&row != except && m_keys[ShortcutIndex(row)].contains(keys))
            return &row;
    return nullptr;
}

QString KeyBindings::Refusal(const ShortcutRow& row, const QKeySequence& keys) const {
    if (keys.isEmpty())
        return {};
    const QString shown = keys.toString(QKeySequence::NativeText);
    if (const QString reserved = ReservedBy(keys); !reserved.isEmpty())
        return QStringLiteral("%1 не назначить: %2").arg(shown, reserved);
    if (const ShortcutRow* holder = HolderOf(keys, &row))
        return QStringLiteral("%1 уже у «%2»").arg(shown, CaptionOf(*holder));
    return {};
}

// Returns the refusal to show, or an empty text once the key is stored. Empty `keys` are not
// refused: they store an empty text, which Resolve reads as no shortcut.
QString KeyBindings::Assign(const ShortcutRow& row, const QKeySequence& keys) {
    if (QString refusal = Refusal(row, keys); !refusal.isEmpty())
        return refusal;
    m_settings.Set(row.key, keys.toString(QKeySequence::PortableText).toStdString());
    return {};
}

QString KeyBindings::RestoreDefault(const ShortcutRow& row) {
    // One default key held by another row refuses the whole restore. Otherwise the next Resolve
    // would leave that key to whichever row comes first in the table.
    for (const QKeySequence& k : Parsed(row.fallback))
        if (const ShortcutRow* holder = HolderOf(k, &row))
            return QStringLiteral("%1 уже у «%2»")
                .arg(k.toString(QKeySequence::NativeText), CaptionOf(*holder));
    m_settings.Set(row.key, std::string(row.fallback));
    return {};
}
