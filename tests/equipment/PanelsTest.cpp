/*
 * Drives the take-off and backpack panels through their public methods and real button clicks,
 * against fake browsers that record requests instead of sending them. A test builds a fresh
 * Panels, acts on a widget, then reads the recorded requests: the game view gets the take-off and
 * battle posts, the backpack view gets the inventory loads. Where a test needs an answer, it hands
 * a page to the backpack view with CompleteDocument, and the panel refills its entries and
 * resizes. Both views keep their requests until ClearRequests, so tests that count them after an
 * earlier action clear first.
 */
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "equipment/BackpackEntry.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <regex>

namespace {

using Kind = FakeBrowser::Kind;

// Ends in a slash, while the inventory and put-on paths begin with one, so the expected addresses
// below contain a double slash: capitalcity//main.pl.
const std::string kBase = "http://127.0.0.1:1/capitalcity/";

// Member order matters: the panels are built from the fixture's host and context, and the take-off
// panel takes a reference to the backpack panel, so f, ruk and snyt must be declared in this
// order.
struct Panels {
    Panels() {
        // The member initialisers run before this body, so both panels already exist when the city
        // is set.
        f.ShowCity("capitalcity");
        // Qt reports a child widget as visible only when its ancestors are shown too, so without
        // this the isVisible() checks would fail even for an open panel.
        f.host.show();
    }
    ShellFixture f;
    BackpackPanel* ruk = new BackpackPanel(&f.host, *f.ctx, f.Fake(BrowserRole::Inventory));
    TakeOffPanel* snyt = new TakeOffPanel(&f.host, *f.ctx, *ruk);
};

// True when `s` is `prefix` followed by a request number (decimal, no sign, no leading zero).
bool EndsInNumber(const std::string& s, const std::string& prefix) {
    // regex_match must cover the whole remainder, so "0" and "4711" pass while "007", "-5" and
    // "12&x" fail.
    static const std::regex number("0|[1-9][0-9]*");
    // The strict size comparison rejects a bare prefix: "battle=" with nothing after it is not a
    // match.
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0 &&
           std::regex_match(s.substr(prefix.size()), number);
}

// An inventory page in the form the engine writes it out, with `count` items to put on.
std::string InventoryPage(int count, const std::string& weight = "9/120") {
    std::string html = "<HTML><HEAD><TITLE>Инвентарь</TITLE></HEAD>\r\n<BODY><B>Рюкзак (масса: "_w +
                       weight + ")</B><BR>\r\n<!--Рюкзак-->\r\n"_w;
    // Numbers start at 341, so item 3 is code item3 with n=343 and caption "Вещь 3"; later tests
    // rely on these values. A count of 0 skips the loop and leaves a page with the weight and the
    // marker but no items.
    for (int i = 1; i <= count; ++i) {
        const std::string code = "item" + std::to_string(i), n = std::to_string(340 + i);
        // The ampersands are written as entities, as they stand in serialised HTML, so whoever
        // reads the page has to deal with "&amp;" and not a bare "&".
        html += "<FONT class=item><A href=\"main.pl?set=" + code + "&amp;n=" + n +
                "&amp;tmp=0\">"_w + "надеть"_w + "</A> <A href=\"/encicl/object/" + code +
                ".html\" target=_blank>"_w + "Вещь "_w + std::to_string(i) + "</A></FONT><BR>\r\n";
    }
    return html + "</BODY></HTML>";
}

}  // namespace

TEST(TakeOffPanel, LayoutOfTheButtons) {
    Panels p;
    TakeOffPanel& snyt = *p.snyt;
    EXPECT_EQ(snyt.objectName(), "PanelSnyt");
    EXPECT_EQ(snyt.size(), QSize(169, 143));
    auto* box = snyt.findChild<QGroupBox*>("XPGroupBox5");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Снять одежду:");
    EXPECT_EQ(box->geometry(), QRect(5, 2, 161, 127));
    // Geometry and captions come from the panel's own table, so this proves that the widgets
    // follow the table, not that the table holds particular numbers.
    for (const auto& b : TakeOffPanel::kSlotButtons) {
        auto* button = box->findChild<QPushButton*>(b.objectName);
        ASSERT_NE(button, nullptr) << b.objectName;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->geometry(), QRect(b.left, b.top, b.width, b.height)) << b.objectName;
    }
    auto* all = box->findChild<QPushButton*>("XPButton36");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), "Все");
    EXPECT_EQ(all->geometry(), QRect(56, 104, 49, 17));
    auto* close = snyt.findChild<QPushButton*>("XPButton35");
    ASSERT_NE(close, nullptr);
    // findChild searches the whole subtree, so the parent is checked separately: the close button
    // sits on the panel itself, not in the group box.
    EXPECT_EQ(close->parentWidget(), &snyt);
    EXPECT_EQ(close->text(), "X");
    EXPECT_EQ(close->geometry(), QRect(145, 106, 17, 17));
}

// Every slot: the take-off request with its code and a fresh number, then the return post.
TEST(TakeOffPanel, EverySlotSendsItsRequestThenTheReturnPost) {
    Panels p;
    // Written out by hand rather than taken from kSlotButtons, so a wrong code in that table would
    // show. XPButton35 and XPButton36 are absent because they close the panel and take everything
    // off.
    const std::map<std::string, std::string> codes = {
        {"XPButton25", "9"},  {"XPButton26", "2"},  {"XPButton27", "4"}, {"XPButton28", "1"},
        {"XPButton29", "12"}, {"XPButton30", "10"}, {"XPButton31", "3"}, {"XPButton32", "6"},
        {"XPButton33", "7"},  {"XPButton34", "8"},  {"XPButton37", "11"}};
    for (const auto& [name, code] : codes) {
        p.f.gameView.ClearRequests();
        auto* button = p.snyt->findChild<QPushButton*>(QString::fromStdString(name));
        ASSERT_NE(button, nullptr);
        button->click();
        // The second click shows that the number changes between requests. Two clicks with two
        // requests each give the four expected below.
        button->click();
        const auto& r = p.f.gameView.Requests();
        ASSERT_EQ(r.size(), 4u) << name;
        // Indices 0 and 2 are the take-off navigations, and the entry after each one is its return
        // post.
        for (std::size_t i : {0u, 2u}) {
            EXPECT_EQ(r[i].kind, Kind::NavigateFrame);
            EXPECT_EQ(r[i].frame, "main");
            // The frame navigation uses a relative address, while the post that follows carries
            // the full one.
            EXPECT_TRUE(EndsInNumber(r[i].url, "main.pl?setdown=w" + code + "&")) << r[i].url;
            EXPECT_EQ(r[i + 1].kind, Kind::Post);
            EXPECT_EQ(r[i + 1].frame, "main");
            EXPECT_EQ(r[i + 1].url, kBase + "main.pl");
            EXPECT_EQ(r[i + 1].body, "top=Вернуться"_w);
        }
        EXPECT_NE(r[0].url, r[2].url) << name;  // a fresh number on every click
    }
    EXPECT_TRUE(p.f.backpackView.Requests().empty());  // the backpack panel is closed
}

TEST(TakeOffPanel, AllIsAlwaysTheSameRequest) {
    Panels p;
    auto* all = p.snyt->findChild<QPushButton*>("XPButton36");
    all->click();
    all->click();
    const auto& r = p.f.gameView.Requests();
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(r[i].kind, Kind::NavigateFrame);
        EXPECT_EQ(r[i].frame, "main");
        // No request number follows "all", so both clicks must give exactly this string.
        EXPECT_EQ(r[i].url, "main.pl?setdown=all");
        EXPECT_EQ(r[i + 1].kind, Kind::Post);
        EXPECT_EQ(r[i + 1].body, "top=Вернуться"_w);
    }
}

TEST(TakeOffPanel, RefreshesTheBackpackOnlyWhileItIsOpen) {
    Panels p;
    p.ruk->OpenBackpack();
    // Opening the panel has already sent one inventory request; dropping it leaves one refresh for
    // each of the two take-offs below.
    p.f.backpackView.ClearRequests();
    p.snyt->TakeOffSlot("9");
    p.snyt->TakeOffAll();
    ASSERT_EQ(p.f.backpackView.Requests().size(), 2u);
    for (const auto& r : p.f.backpackView.Requests()) {
        EXPECT_EQ(r.kind, Kind::Navigate);
        EXPECT_TRUE(EndsInNumber(r.url, kBase + "/main.pl?edit=1&")) << r.url;
    }
    // This closes the backpack panel, after which a take-off must no longer reach its view.
    p.ruk->findChild<QPushButton*>("XPButton50")->click();
    p.f.backpackView.ClearRequests();
    p.snyt->TakeOffSlot("9");
    EXPECT_TRUE(p.f.backpackView.Requests().empty());
}

TEST(TakeOffPanel, LabelAndCloseButtonToggle) {
    Panels p;
    p.snyt->ToggleTakeOffPanel();
    EXPECT_TRUE(p.snyt->isVisible());
    p.snyt->findChild<QPushButton*>("XPButton28")->click();
    EXPECT_TRUE(p.snyt->isVisible());  // slot buttons leave it open
    p.snyt->ToggleTakeOffPanel();
    EXPECT_FALSE(p.snyt->isVisible());
    // Opens the panel a second time so that the close button has something to hide.
    p.snyt->ToggleTakeOffPanel();
    p.snyt->findChild<QPushButton*>("XPButton35")->click();
    EXPECT_FALSE(p.snyt->isVisible());
}

TEST(BackpackPanel, ControlsAndEntries) {
    Panels p;
    BackpackPanel& ruk = *p.ruk;
    EXPECT_EQ(ruk.objectName(), "PanelRuk");
    EXPECT_EQ(ruk.width(), 161);
    EXPECT_FALSE(ruk.isVisible());
    EXPECT_EQ(ruk.BackpackTitle()->text(), "Рюкзак");
    EXPECT_EQ(ruk.BackpackTitle()->pos(), QPoint(7, 1));
    EXPECT_EQ(ruk.RefreshButton()->text(), "Обновить...");
    EXPECT_EQ(ruk.RefreshButton()->x(), 40);
    EXPECT_EQ(ruk.RefreshButton()->height(), 16);
    EXPECT_EQ(ruk.CloseButton()->text(), "X");
    EXPECT_EQ(ruk.CloseButton()->geometry(), QRect(136, 35, 17, 17));
    // Listed in full because the numbering jumps from XPPanel1 to XPPanel12, so a name cannot be
    // derived from k by one offset.
    const char* names[] = {"XPPanel1",  "XPPanel12", "XPPanel13", "XPPanel14", "XPPanel15",
                           "XPPanel16", "XPPanel17", "XPPanel18", "XPPanel19", "XPPanel20",
                           "XPPanel21", "XPPanel22", "XPPanel23", "XPPanel24", "XPPanel25",
                           "XPPanel26", "XPPanel27", "XPPanel28", "XPPanel29", "XPPanel30",
                           "XPPanel31", "XPPanel32", "XPPanel33", "XPPanel34", "XPPanel35"};
    for (int k = 1; k <= 25; ++k) {
        BackpackEntry* e = ruk.findChild<BackpackEntry*>(names[k - 1]);
        ASSERT_EQ(e, ruk.Entry(k)) << k;
        // Entries are 17 high but 16 apart, so neighbours share one pixel row. Entry 25 starts at
        // 15 + 16 * 24 = 399.
        EXPECT_EQ(e->geometry(), QRect(5, 15 + 16 * (k - 1), 150, 17)) << k;
        EXPECT_EQ(e->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(e->alignment() & Qt::AlignLeft);
    }
    EXPECT_EQ(ruk.Entry(25)->y(), 399);
}

TEST(BackpackPanel, RefreshShowsCheckingAndLoadsTheInventory) {
    Panels p;
    p.ruk->OpenBackpack();
    EXPECT_TRUE(p.ruk->isVisible());
    // The first entry doubles as the status line until a page arrives; the panel is laid out for
    // one row meanwhile.
    EXPECT_EQ(p.ruk->Entry(1)->text(), "Проверка...");
    EXPECT_TRUE(p.ruk->Entry(1)->isVisible());
    EXPECT_FALSE(p.ruk->Entry(2)->isVisible());
    EXPECT_FALSE(p.ruk->Entry(3)->isVisible());
    EXPECT_EQ(p.ruk->height(), 57);
    EXPECT_EQ(p.ruk->RefreshButton()->y(), 35);
    const auto& r = p.f.backpackView.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, Kind::Navigate);
    EXPECT_TRUE(EndsInNumber(r[0].url, kBase + "/main.pl?edit=1&")) << r[0].url;
    p.ruk->RefreshButton()->click();
    EXPECT_EQ(p.f.backpackView.Requests().size(), 2u);
    EXPECT_TRUE(p.f.gameView.Requests().empty());
}

// Height 57 + 16 (k - 1), buttons at 35 + 16 (k - 1), entries 1..k shown and the rest hidden.
TEST(BackpackPanel, LayoutFollowsTheNumberOfItems) {
    // Covers a single row, a middle count, the exact capacity and a page with more items than
    // there are entries.
    for (int k : {1, 3, 25, 30}) {
        Panels p;
        p.ruk->OpenBackpack();
        p.f.backpackView.CompleteDocument(InventoryPage(k, "25/120"));
        // Items past the 25th are dropped: for k = 30 the height is 57 + 16 * 24 = 441 and the
        // buttons stand at 35 + 384 = 419.
        const int shown = std::min(k, 25);
        EXPECT_EQ(p.ruk->height(), 57 + 16 * (shown - 1)) << k;
        EXPECT_EQ(p.ruk->RefreshButton()->y(), 35 + 16 * (shown - 1)) << k;
        EXPECT_EQ(p.ruk->CloseButton()->y(), 35 + 16 * (shown - 1)) << k;
        EXPECT_EQ(p.ruk->BackpackTitle()->text(), "Рюкзак: 25/120");
        for (int e = 1; e <= 25; ++e) {
            EXPECT_EQ(p.ruk->Entry(e)->isVisible(), e <= shown) << k << " entry " << e;
            if (e <= shown) {
                EXPECT_EQ(p.ruk->Entry(e)->text(), QString("Вещь %1").arg(e)) << k;
            }
        }
    }
}

TEST(BackpackPanel, HeightsOfTheDescription) {
    Panels p;
    // The panel was never opened here, so the layout must follow the page even while the panel is
    // hidden.
    p.f.backpackView.CompleteDocument(InventoryPage(3));
    EXPECT_EQ(p.ruk->height(), 89);
    EXPECT_EQ(p.ruk->RefreshButton()->y(), 67);
    p.f.backpackView.CompleteDocument(InventoryPage(25));
    EXPECT_EQ(p.ruk->height(), 441);
}

TEST(BackpackPanel, ClickPutsTheItemOnAndPostsTheBattleScreen) {
    Panels p;
    p.ruk->OpenBackpack();
    p.ruk->SetBackpackEntry(2, "345", "Шлем"_w, "helmet12");
    // The address already ends in a number from when the entry was filled; the click appends "&"
    // and another one, so the navigation carries two.
    const std::string address = p.ruk->Entry(2)->PutOnAddress();
    EXPECT_TRUE(EndsInNumber(address, "/main.pl?set=helmet12&n=345&tmp=")) << address;
    p.f.backpackView.ClearRequests();
    QTest::mouseClick(p.ruk->Entry(2), Qt::LeftButton);
    const auto& ruk = p.f.backpackView.Requests();
    ASSERT_EQ(ruk.size(), 1u);
    EXPECT_EQ(ruk[0].kind, Kind::Navigate);
    EXPECT_TRUE(EndsInNumber(ruk[0].url, kBase + address + "&")) << ruk[0].url;
    const auto& b = p.f.gameView.Requests();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].kind, Kind::Post);
    EXPECT_EQ(b[0].url, kBase + "battle.pl");
    EXPECT_EQ(b[0].frame, "main");
    EXPECT_TRUE(EndsInNumber(b[0].body, "battle=")) << b[0].body;
    // substr(7) skips "battle=", and the text after the last "&" is the number added by the click.
    // Each request has to draw its own number, so the two must differ.
    EXPECT_NE(b[0].body.substr(7), ruk[0].url.substr(ruk[0].url.rfind('&') + 1));
}

// Page text that reaches the put-on address cannot add parameters to it.
TEST(BackpackPanel, PageTextInThePutOnAddressIsEncoded) {
    Panels p;
    // The arguments are the entry, its number, the caption and the code: the code goes into set=
    // and the number into n=. Unencoded, "5&n=6" would bring in a second n parameter.
    p.ruk->SetBackpackEntry(1, "5&n=6", "x", "a b#");
    EXPECT_TRUE(
        EndsInNumber(p.ruk->Entry(1)->PutOnAddress(), "/main.pl?set=a%20b%23&n=5%26n%3D6&tmp="));
}

TEST(BackpackPanel, ClickBeforeAnyListSendsTheBaseAndANumber) {
    Panels p;
    // No entry has been filled, so the stored address is empty and only the base, "&" and the
    // number remain.
    p.ruk->PutOnEntry(1);
    ASSERT_EQ(p.f.backpackView.Requests().size(), 1u);
    EXPECT_TRUE(EndsInNumber(p.f.backpackView.Requests()[0].url, kBase + "&"));
}

TEST(BackpackPanel, AnswerToAPutOnRebuildsTheList) {
    Panels p;
    p.ruk->OpenBackpack();
    p.f.backpackView.CompleteDocument(InventoryPage(3));
    QTest::mouseClick(p.ruk->Entry(1), Qt::LeftButton);
    // Serves as the answer to the click: any completed inventory page rebuilds the list, whichever
    // request led to it. Two items give a height of 57 + 16 = 73.
    p.f.backpackView.CompleteDocument(InventoryPage(2, "7/120"));
    EXPECT_EQ(p.ruk->height(), 73);
    EXPECT_EQ(p.ruk->BackpackTitle()->text(), "Рюкзак: 7/120");
    EXPECT_TRUE(p.ruk->Entry(2)->isVisible());
    EXPECT_FALSE(p.ruk->Entry(3)->isVisible());
    EXPECT_TRUE(p.ruk->Entry(3)->text().isEmpty());
    // The put-on address outlives the caption until the entry is filled again.
    EXPECT_TRUE(EndsInNumber(p.ruk->Entry(3)->PutOnAddress(), "/main.pl?set=item3&n=343&tmp="));
}

TEST(BackpackPanel, PageAfterClosingStillRefillsTheEntries) {
    Panels p;
    p.ruk->OpenBackpack();
    p.ruk->CloseButton()->click();
    EXPECT_FALSE(p.ruk->isVisible());
    // A late page must update the entries without bringing the closed panel back.
    p.f.backpackView.CompleteDocument(InventoryPage(3));
    EXPECT_FALSE(p.ruk->isVisible());
    EXPECT_EQ(p.ruk->Entry(3)->text(), "Вещь 3");
    EXPECT_EQ(p.ruk->height(), 89);
    // Reopening fetches the list again.
    p.f.backpackView.ClearRequests();
    p.ruk->OpenBackpack();
    EXPECT_EQ(p.f.backpackView.Requests().size(), 1u);
    EXPECT_EQ(p.ruk->Entry(1)->text(), "Проверка...");
}

TEST(BackpackPanel, PagesWithoutItems) {
    Panels p;
    p.ruk->OpenBackpack();
    // No backpack marker (a login page, an error page): empty captions, title and size kept.
    p.f.backpackView.CompleteDocument("<HTML><BODY>Вход в игру</BODY></HTML>"_w);
    // The weight is added to the title only from a page with the marker, so the plain title
    // remains.
    EXPECT_EQ(p.ruk->BackpackTitle()->text(), "Рюкзак");
    // The "Проверка..." caption set on opening has to go even when the page brings no list.
    EXPECT_TRUE(p.ruk->Entry(1)->text().isEmpty());
    EXPECT_EQ(p.ruk->height(), 57);
    // The marker without items: the weight shows, the first entry stays empty.
    p.f.backpackView.CompleteDocument(InventoryPage(0, "0/120"));
    EXPECT_EQ(p.ruk->BackpackTitle()->text(), "Рюкзак: 0/120");
    EXPECT_TRUE(p.ruk->Entry(1)->text().isEmpty());
    EXPECT_TRUE(p.ruk->Entry(1)->isVisible());
    EXPECT_EQ(p.ruk->height(), 57);
    // A lone entry elsewhere leaves "Пусто.." in the first one.
    p.ruk->SetBackpackEntry(2, "1", "Нож"_w, "knife1");
    EXPECT_EQ(p.ruk->Entry(1)->text(), "Пусто..");
    // The height follows the highest filled entry, not the number of filled ones: entry 2 alone
    // gives two rows, 57 + 16 = 73.
    EXPECT_EQ(p.ruk->height(), 73);
    // Numbers outside 1..25 store nothing but still lay the panel out.
    p.ruk->SetBackpackEntry(26, "1", "x", "y");
    p.ruk->SetBackpackEntry(0, "1", "x", "y");
    EXPECT_EQ(p.ruk->height(), 73);
}

TEST(BackpackPanel, EntriesTurnNavyUnderTheMouse) {
    Panels p;
    BackpackEntry* e = p.ruk->Entry(1);
    // Saved first, so that the last check proves the colour is restored after the mouse leaves.
    const QColor before = e->palette().color(QPalette::WindowText);
    EXPECT_EQ(before, QColor(0, 0, 0));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers the event before it returns, so the colour can be checked at once and the
    // real pointer position plays no part.
    QApplication::sendEvent(e, &enter);
    EXPECT_EQ(e->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(e, &leave);
    EXPECT_EQ(e->palette().color(QPalette::WindowText), before);
}
