/*
 * Shows the backpack as a column of clickable entries and keeps it in step with the pages a hidden
 * browser loads. Refreshing and putting on both merely navigate that browser; the list is filled
 * later, when DocumentComplete leads to ReadBackpackPageShown, which clears the captions, parses
 * the page and sets the entries one by one. An empty caption marks an unused entry, and the layout
 * derives the panel's height and button position from that alone.
 */
#include "equipment/BackpackPanel.h"
#include "app/Controls.h"

#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "equipment/BackpackEntry.h"
#include "equipment/BackpackReader.h"
#include "session/GameNav.h"

#include <QPushButton>

namespace {

// The numbering jumps after the first name: entry 1 is XPPanel1, entry 2 is XPPanel12 and entry 25
// is XPPanel35.
constexpr const char* kEntryNames[BackpackPanel::kEntries] = {
    "XPPanel1",  "XPPanel12", "XPPanel13", "XPPanel14", "XPPanel15", "XPPanel16", "XPPanel17",
    "XPPanel18", "XPPanel19", "XPPanel20", "XPPanel21", "XPPanel22", "XPPanel23", "XPPanel24",
    "XPPanel25", "XPPanel26", "XPPanel27", "XPPanel28", "XPPanel29", "XPPanel30", "XPPanel31",
    "XPPanel32", "XPPanel33", "XPPanel34", "XPPanel35"};

// With a step of 16 the entries start at 15, 31, 47, 63 and so on; each is 17 high, so
// neighbouring frames share one line.
constexpr int kFirstEntryTop = 15;

}  // namespace

const char* BackpackPanel::EntryName(int k) {
    // Valid for k from 1 to kEntries; there is no range check.
    return kEntryNames[k - 1];
}

BackpackPanel::BackpackPanel(QWidget* parent, ShellContext& ctx, Browser& inventory)
    : PopupPanel(parent, "PanelRuk", kWidth, kBaseHeight), m_ctx(ctx), m_inventory(inventory) {
    m_title = new QLabel(QStringLiteral("Рюкзак"), this);
    m_title->setObjectName(QStringLiteral("XPLabel14"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setGeometry(7, 1, kWidth - 14, 14);

    for (int k = 1; k <= kEntries; ++k) {
        auto* entry = new BackpackEntry(this, EntryName(k), kFirstEntryTop + kStep * (k - 1));
        m_entries[k - 1] = entry;
        connect(entry, &BackpackEntry::clicked, this, [this, k] { PutOnEntry(k); });
        // A child that is not hidden explicitly would appear together with the panel.
        if (k > 1)
            entry->hide();
    }

    m_refresh =
        MakeButton(this, "XPButton49", QStringLiteral("Обновить..."), 40, kBaseButtonTop, 75, 16);
    m_close = MakeButton(this, "XPButton50", QStringLiteral("X"), 136, kBaseButtonTop, 17, 17);
    connect(m_refresh, &QPushButton::clicked, this, [this] { RefreshBackpackNow(); });
    connect(m_close, &QPushButton::clicked, this, [this] { CloseBackpack(); });

    // Every page WebRuk completes is read, whether or not the panel is shown.
    connect(&m_inventory, &Browser::DocumentComplete, this, &BackpackPanel::ReadBackpackPageShown);
}

void BackpackPanel::OpenBackpack() {
    // Comes before show, so the panel appears at its base size with the waiting caption and not
    // with the old list.
    RefreshBackpack();
    show();
    raise();
}

void BackpackPanel::PlaceButtons(int top) {
    m_refresh->move(m_refresh->x(), top);
    m_close->move(m_close->x(), top);
}

void BackpackPanel::RefreshBackpack() {
    Entry(1)->setText(QStringLiteral("Проверка..."));
    resize(kWidth, kBaseHeight);
    PlaceButtons(kBaseButtonTop);
    // Entries 4 and later lie below the base height; 2 and 3 would show under the buttons. Hidden
    // before the load starts, so a page that completes at once is not cut short.
    Entry(2)->hide();
    // Entry 3 starts at 47, while the buttons occupy the area from 35 to 52.
    Entry(3)->hide();
    // The base URL ends in "/", so the address holds two slashes; the game takes it.
    m_inventory.Navigate(cp1251::Text::FromBytes(m_ctx.nav.CityBaseUrl() + "/main.pl?edit=1&" +
                                                 m_ctx.nav.CacheBusterText()));
}

void BackpackPanel::ClearBackpackEntries() {
    // Only captions go; visibility and size stay as they are until the next layout.
    for (BackpackEntry* entry : m_entries)
        entry->clear();
}

void BackpackPanel::SetBackpackEntry(int k, const std::string& number, const std::string& name,
                                     const std::string& code) {
    if (k >= 1 && k <= kEntries) {
        BackpackEntry* entry = Entry(k);
        entry->setText(ToQString(name));
        // Code and number come from the page; encoded, they can only ever be values of "set"
        // and "n" (the game's own codes and numbers pass unchanged).
        entry->SetPutOnAddress("/main.pl?set=" + text::PercentEncode(code) + "&n=" +
                               text::PercentEncode(number) + "&tmp=" + m_ctx.nav.CacheBusterText());
    }
    // Runs even when k is out of range and nothing was stored.
    LayoutBackpack();
}

// The base size already has room for entry 1, and each further filled entry adds one step. Three
// items give a height of 57 + 32 = 89 and buttons at 35 + 32 = 67, just below entry 3, which ends
// at 64.
void BackpackPanel::LayoutBackpack() {
    int height = kBaseHeight;
    int buttonTop = kBaseButtonTop;
    if (Entry(1)->text().isEmpty())
        Entry(1)->setText(QStringLiteral("Пусто.."));
    else
        Entry(1)->show();
    for (int k = 2; k <= kEntries; ++k) {
        BackpackEntry* entry = Entry(k);
        if (entry->text().isEmpty()) {
            entry->hide();
        } else {
            height += kStep;
            buttonTop += kStep;
            entry->show();
        }
    }
    resize(kWidth, height);
    PlaceButtons(buttonTop);
}

void BackpackPanel::PutOnEntry(int k) {
    // The stored address has its own tmp value from when the entry was filled; a second one is
    // added at the click. The answer page passes through ReadBackpackPageShown like any other and
    // so renews the list.
    m_inventory.Navigate(cp1251::Text::FromBytes(
        m_ctx.nav.CityBaseUrl() + Entry(k)->PutOnAddress() + "&" + m_ctx.nav.CacheBusterText()));
    m_ctx.nav.PostFrame("battle.pl"_gt, "main"_gt,
                        cp1251::Text::FromBytes("battle=" + m_ctx.nav.CacheBusterText()));
}

void BackpackPanel::ReadBackpackPageShown() {
    // Clearing first is what drops surplus entries: when five items shrink to three, captions 4
    // and 5 stay empty and the layout hides them.
    ClearBackpackEntries();
    DocumentText(m_inventory, m_backpackPageText);
    const BackpackPage page = ReadBackpackPage(m_backpackPageText);
    if (!page.hasBackpack)
        return;
    m_title->setText(ToQString("Рюкзак: "_w + page.weight));
    int k = 0;
    for (const BackpackItem& item : page.items) {
        // The increment comes first because entries count from 1. Each call lays the panel out
        // again, so the last one leaves the final size.
        SetBackpackEntry(++k, item.number, item.name, item.code);
    }
}
