/*
 * Keeps a numbered list of contacts as menu actions, with one popup panel to edit the list and
 * another to look up a character by name. The configuration holds the names; LoadContactsMenu
 * copies them into the actions, and the menu, the editor and the navigation then read them from
 * there. A save therefore goes to the configuration first and reloads the actions afterwards.
 * Opening a contact and searching both end in W2 at the character's page on the capital city's
 * address.
 */
#include "w2/Contacts.h"

#include "app/ConfigStore.h"
#include "app/Controls.h"
#include "app/GameText.h"
#include "app/PopupPanel.h"
#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/QtText.h"
#include "w2/LinkTable.h"
#include "w2/SlotSpinBox.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// The designer names of the 30 contact items of "БКовцы", in slot order.
constexpr std::array<const char*, Contacts::kSlots> kItemNames = {
    "N07", "N08", "N09", "N010", "N011", "N5",  "N6",  "N7",  "N8",  "N9",
    "N10", "N11", "N12", "N13",  "N14",  "N15", "N16", "N17", "N18", "N19",
    "n20", "n21", "n22", "n23",  "n24",  "n25", "n26", "n27", "n28", "n29"};

// The parent owns the action, so the raw pointers kept in the class need no delete. The object
// name and the two properties are plain strings stored on the action beside its caption.
QAction* MakeCommand(QObject* parent, const char* item, const char* action,
                     const QString& caption) {
    auto* a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(item));
    a->setProperty("action", QLatin1String(action));
    a->setProperty("category", QStringLiteral("onBKoff"));
    return a;
}

}  // namespace

Contacts::Contacts(ShellContext& ctx, Browser& w2, QWidget* panelHost, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_w2(w2) {
    m_editListItem = MakeCommand(this, "N06", "New", QStringLiteral("Ред. список..."));
    connect(m_editListItem, &QAction::triggered, this, [this] { OpenContactsEditor(); });
    // Slots count from 1 while the arrays count from 0, hence the k - 1: slot 1 gets "N07" and
    // "on1", slot 30 gets "n29" and "on30". The actions start hidden and without a name until
    // LoadContactsMenu runs, which the constructor does not do itself.
    for (int k = 1; k <= kSlots; ++k) {
        QAction* a = MakeCommand(this, kItemNames[std::size_t(k - 1)],
                                 ("on" + std::to_string(k)).c_str(), QString());
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { OpenContact(k); });
        m_on[std::size_t(k - 1)] = a;
    }
    m_findCharacterItem = MakeCommand(this, "N35", "FindChar", QStringLiteral("Найти чара..."));
    connect(m_findCharacterItem, &QAction::triggered, this, [this] { OpenCharacterSearch(); });
    BuildEditor(panelHost);
    BuildSearch(panelHost);
}

void Contacts::BuildEditor(QWidget* host) {
    m_contactsEditor = new PopupPanel(host, "PanelBKoff", 273, 74, true);
    auto* box =
        MakeGroupBox(m_contactsEditor, "XPGroupBox2", QStringLiteral("Редактор:"), 4, 2, 243, 68);
    m_slotField = new SlotSpinBox(box);
    m_slotField->setObjectName(QStringLiteral("SP1"));
    m_slotField->setGeometry(8, 18, 48, 22);
    m_contactEdit = new QLineEdit(box);
    m_contactEdit->setObjectName(QStringLiteral("BKoffEdit1"));
    KeepToGameText(m_contactEdit, [this](const QString& word) { emit TextRefused(word); });
    m_contactEdit->setGeometry(60, 18, 175, 22);
    QPushButton* ok = MakeButton(box, "XPButton3", QStringLiteral("Ok"), 175, 43, 60, 21);
    QPushButton* close =
        MakeButton(m_contactsEditor, "XPButton4", QStringLiteral("X"), 251, 6, 18, 18);
    connect(m_slotField, &SlotSpinBox::SlotTextChanged, this, [this] { SlotEdited(); });
    connect(ok, &QPushButton::clicked, this, [this] { SaveContact(); });
    connect(m_contactEdit, &QLineEdit::returnPressed, this, [this] { SaveContact(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseContactsEditor(); });
}

void Contacts::BuildSearch(QWidget* host) {
    m_characterSearch = new PopupPanel(host, "PanelFCar", 249, 65, false);
    auto* box = MakeGroupBox(m_characterSearch, "XPGroupBox12", QStringLiteral("Поиск чара:"), 4, 2,
                             219, 59);
    m_characterEdit = new QLineEdit(box);
    m_characterEdit->setObjectName(QStringLiteral("EditChar"));
    m_characterEdit->setGeometry(8, 18, 203, 22);
    QPushButton* find = MakeButton(box, "XPButton48", QStringLiteral("Найти..."), 131, 40, 80, 17);
    QPushButton* close =
        MakeButton(m_characterSearch, "XPButton47", QStringLiteral("X"), 227, 6, 18, 18);
    connect(find, &QPushButton::clicked, this, [this] { FindCharacter(); });
    connect(m_characterEdit, &QLineEdit::returnPressed, this, [this] { FindCharacter(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseCharacterSearch(); });
}

// Hidden slots are handed out too, so a menu filled once follows later changes: LoadContactsMenu
// only alters the same actions. The character search item is not part of this list.
std::vector<QAction*> Contacts::MenuEntries() const {
    std::vector<QAction*> entries{m_editListItem};
    entries.insert(entries.end(), m_on.begin(), m_on.end());
    return entries;
}

void Contacts::AddTo(QMenu* menu) const {
    for (QAction* a : MenuEntries())
        menu->addAction(a);
}

// The data of an action holds the plain name and its text the caption made from it. An empty name
// hides the item, and that visibility also marks the slot as free for OpenContactsEditor.
void Contacts::LoadContactsMenu() {
    for (int k = 1; k <= kSlots; ++k) {
        const QString name = ToQString(m_ctx.config.Read(cfg::Contact(k)));
        QAction* a = On(k);
        a->setData(name);
        a->setText(MenuCaption(name));
        a->setVisible(!name.isEmpty());
    }
}

// Read from the data, not from the text, because the text went through MenuCaption.
std::string Contacts::ContactName(int k) const {
    return FromQString(On(k)->data().toString());
}

void Contacts::OpenContact(int k) {
    const std::string name = ContactName(k);
    CopyPrivateTag(name);
    m_w2.Navigate(cp1251::Text::FromBytes(CharacterInfoUrl(m_ctx.settings.cities.Capital(), name)));
}

void Contacts::OpenContactsEditor() {
    emit HideW2Requested();  // the command can come from W2's menu
    m_contactsEditor->show();
    m_contactsEditor->raise();
    m_contactEdit->setFocus();
    // Moves the editor to the first free slot: with 1 and 2 taken and 3 empty, the field goes to
    // 3. When no slot is free, the field and the name beside it stay as they were.
    for (int k = 1; k <= kSlots; ++k) {
        if (On(k)->isVisible())
            continue;
        const QString text = QString::number(k);
        // If the field already shows this number, SlotEdited is called directly, so the name box
        // is still reloaded from the slot and drops text left from earlier typing.
        if (m_slotField->text() != text)
            m_slotField->SetText(text);  // runs SP1Change
        else
            SlotEdited();
        break;
    }
}

// Shows the stored name of the slot typed or stepped to, replacing unsaved text in the name box.
// When the typed text has to be corrected, this run stops after SetText, since the run that
// SetText starts fills in the name.
void Contacts::SlotEdited() {
    const SlotText slot = SlotFromText(FromQString(m_slotField->text()));
    if (slot.rewrite) {
        m_slotField->SetText(QString::number(slot.slot));  // runs SP1Change again with the slot
        return;
    }
    m_contactEdit->setText(On(slot.slot)->data().toString());
}

// Saving an empty text clears the slot, as the reload then hides its item. If the store fails, the
// menu keeps its old entries and the editor stays on the same slot with the typed text.
void Contacts::SaveContact() {
    m_ctx.config.Write(cfg::Contact(m_slotField->Slot()), TextFromQString(m_contactEdit->text()));
    if (!m_ctx.StoreConfig())
        return;
    LoadContactsMenu();
    // Runs after the reload, so the slot just filled counts as taken and the editor moves on to
    // the next free one, ready for another contact.
    OpenContactsEditor();
}

void Contacts::OpenCharacterSearch() {
    emit ShowMainWindowRequested();  // the command can come from W2's menu
    m_characterSearch->show();
    m_characterSearch->raise();
    m_characterEdit->setFocus();
}

void Contacts::FindCharacter() {
    m_characterSearch->hide();
    const std::string name = FromQString(m_characterEdit->text());
    CopyPrivateTag(name);
    m_w2.Navigate(cp1251::Text::FromBytes(CharacterInfoUrl(m_ctx.settings.cities.Capital(), name)));
    // OpenCharacterSearch asked for the main window to be shown, so W2 has to be requested here
    // for the result to be seen.
    emit ShowW2Requested();
}

void Contacts::CloseContactsEditor() {
    m_contactsEditor->hide();
}

void Contacts::CloseCharacterSearch() {
    m_characterSearch->hide();
}
