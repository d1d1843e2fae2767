// The battle tools in the real main window with the real engine against the emulator, logged in
// as Strelok, who fights in battle 281937465: team 1 Strelok [8], Тёмный Рыцарь [10]; team 2
// Лесная Ведьма [9], Гоблин [7].
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ErrorLog.h"
#include "app/HotkeyTimer.h"
#include "app/SettingsPanel.h"
#include "battle/BattlePanel.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"
#include "support/WindowParts.h"
#include "w2/W2Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <set>

namespace {

// Kept as text because the tests compare it with request parameters and paste it into addresses.
// The login the fixture uses must be the one the emulator has in this battle.
constexpr const char* kBattle = "281937465";

// Built on the stack by each test, so every test has its own shell, already logged in. Panel and
// label are borrowed pointers found in the main window after the login; the fixture never deletes
// them.
struct Battle {
    Battle() {
        // A constructor cannot use the ASSERT macros, so a failed login is reported but the test
        // body still runs.
        EXPECT_TRUE(shell.LoginFromPanel("Strelok", "strelok"));
        panel = shell.Form().PanelHost()->findChild<BattlePanel*>("XPPanelPrBatt");
        label = ToolbarLabel(shell.Form(), "XPLabel16");
    }
    // Ends with a slash, so a page name can be appended directly, as in Base() + "logs.pl".
    std::string Base() const { return shell.sim.BaseUrl("capitalcity"); }
    std::string Title(QGroupBox* box) const { return box->title().toStdString(); }
    // Texts in row order, so comparing them with a vector also checks the order of the fighters.
    std::vector<std::string> Entries(QListWidget* list) const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    // Clicks "Приват в бою" and waits until both teams are in.
    void Open() {
        // Counted before the click, so that the wait below is for a new request. On a second Open
        // in one test the count is already 1 and the wait is for 2; a fixed 1 would be met at once
        // by the old lookup.
        const std::size_t lookups = shell.sim.RequestsTo("/capitalcity/inf.pl").size();
        QTest::mouseClick(label, Qt::LeftButton);
        // A failed ASSERT here leaves Open, not the test that called it.
        ASSERT_TRUE(shell.WaitForRequest("/capitalcity/inf.pl", lookups + 1));
        ASSERT_TRUE(WaitUntil([&] {
            return panel->isVisible() && !panel->LogPagePending() &&
                   panel->SecondTeam()->count() == 2;
        }));
    }
    // Hands the widget a context-menu event directly. sendEvent returns after the event has been
    // handled, so the caller can check the result on its next line.
    void RightClick(QWidget* w) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &event);
    }

    LiveShell shell;
    BattlePanel* panel = nullptr;
    ClickLabel* label = nullptr;
};

}  // namespace

TEST(BattleE2E, PrivateChatWithBothTeams) {
    Battle b;
    // findChild gives null when no child has that name and type; stopping here keeps the rest from
    // using a null pointer.
    ASSERT_TRUE(b.panel && b.label);
    b.Open();
    EXPECT_EQ(b.Entries(b.panel->FirstTeam()),
              (std::vector<std::string>{"Strelok [8]", "Тёмный Рыцарь [10]"}));
    EXPECT_EQ(b.Entries(b.panel->SecondTeam()),
              (std::vector<std::string>{"Лесная Ведьма [9]", "Гоблин [7]"}));
    EXPECT_EQ(b.Title(b.panel->FirstTeamBox()), "Союзники: - (2)");
    EXPECT_EQ(b.Title(b.panel->SecondTeamBox()), "Противники: - (2)");
    const auto lookup = b.shell.sim.RequestsTo("/capitalcity/inf.pl");
    // Exactly one lookup for one click. It must be an ASSERT, since the next line indexes the
    // first request.
    ASSERT_EQ(lookup.size(), 1u);
    EXPECT_EQ(Utf8(lookup[0]["query"]), "short=1&login=Strelok");
    EXPECT_EQ(Param(b.shell.sim.RequestsTo("/capitalcity/logs.pl").at(0), "log"), kBattle);

    // Closed and opened again: a second lookup, but the same battle's log is not fetched again.
    QTest::mouseClick(b.label, Qt::LeftButton);
    // The same left click that opens the panel hides it when it is showing, and does so before the
    // click returns.
    EXPECT_FALSE(b.panel->isVisible());
    b.Open();
    // Gives an unwanted second log request time to arrive; without the pause the count below could
    // be right merely because it was taken too early.
    QTest::qWait(300);
    EXPECT_EQ(b.shell.sim.RequestsTo("/capitalcity/inf.pl").size(), 2u);
    EXPECT_EQ(b.shell.sim.RequestsTo("/capitalcity/logs.pl").size(), 1u);

    // Both enemies selected, a right-click: the tags in reverse order; Enter sends them.
    QListWidget* enemies = b.panel->SecondTeam();
    enemies->item(0)->setSelected(true);
    enemies->item(1)->setSelected(true);
    b.RightClick(enemies->viewport());
    QPlainTextEdit* memo = b.panel->BattleChatBox();
    // Each tag has a space on both sides, so two spaces stand between the tags. Row 0 is Лесная
    // Ведьма and row 1 Гоблин, yet Гоблин comes first.
    EXPECT_EQ(memo->toPlainText().toStdString(), " private [Гоблин]  private [Лесная Ведьма] ");
    memo->setFocus();
    // The typed words must follow the tags, and insertPlainText writes at the cursor.
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("сдавайтесь"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // Requests to ch.pl without a text are passed over here; only one that carries words counts as
    // the message.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : b.shell.sim.RequestsTo("/capitalcity/ch.pl"))
            if (!Param(r, "text").empty())
                return true;
        return false;
    }));
    nlohmann::json sent;
    for (const auto& r : b.shell.sim.RequestsTo("/capitalcity/ch.pl"))
        if (!Param(r, "text").empty())
            sent = r;
    // The leading space of the memo is gone, while the two spaces between the tags are kept.
    EXPECT_EQ(Param(sent, "text"), "private [Гоблин]  private [Лесная Ведьма] сдавайтесь");
    // Looks at the raw query, before any decoding: the name must travel as Windows-1251 bytes, Г
    // as C3 and о as EE, and a space as %20, not as a plus.
    EXPECT_NE(Utf8(sent["query"]).find("text=private%20%5B%C3%EE%E1%EB%E8%ED%5D%20%20private"),
              std::string::npos)
        << Utf8(sent["query"]);

    // A double-click opens the fighter's page in W2.
    QListWidget* allies = b.panel->FirstTeam();
    // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not to
    // the list itself.
    const QPoint knight = allies->visualItemRect(allies->item(1)).center();
    QTest::mouseClick(allies->viewport(), Qt::LeftButton, {}, knight);
    QTest::mouseDClick(allies->viewport(), Qt::LeftButton, {}, knight);
    W2Window* w2 = b.shell.Form().findChild<W2Window*>();
    ASSERT_TRUE(WaitUntil([&] { return w2->ViewedNick() == "Тёмный Рыцарь"_w; }, 20000));
    EXPECT_TRUE(w2->isVisible());
}

TEST(BattleE2E, TheBattleLogLinkOpensTheChosenAnalyzer) {
    Battle b;
    b.Open();
    const std::string log = b.Base() + "logs.pl?log=" + kBattle;
    SettingsPanel& settings = *b.shell.Form().Settings();
    // The first two analyzers take the whole log address as their parameter, the last two just the
    // battle number. The plain log, 4, must stay last: the checks after the loop look at what that
    // case left behind.
    const struct {
        int rb;
        const char* path;
        const char* key;
        std::string value;
        std::string address;  // what W2 shows
    } cases[] = {
        {2, "/darclan/cgi-bin/analizator.pl", "Log", log,
         b.shell.sim.DarclanUrl() + "cgi-bin/analizator.pl?Log=" + log +
             "&Score=on&Graph=on&GraphType=1"},
        {1, "/sh/logs/", "bkurl", log, b.shell.sim.ShUrl() + "logs/?bkurl=" + log},
        {3, "/capitalcity/logs.pl", "analiz", kBattle, b.Base() + "logs.pl?analiz=" + kBattle},
        {4, "/capitalcity/logs.pl", "log", kBattle, log},
    };
    for (const auto& c : cases) {
        settings.AnalyzerButton(c.rb)->setChecked(true);
        // Forgets earlier requests. Open has already fetched logs.pl with log=281937465, which
        // case 4 would otherwise take for its own.
        b.shell.sim.Reset();
        QTest::mouseClick(b.label, Qt::RightButton);  // shows the panel as it is
        ASSERT_TRUE(b.panel->isVisible());
        QTest::mouseClick(b.panel->BattleLogLabel(), Qt::LeftButton);
        EXPECT_FALSE(b.panel->isVisible()) << c.rb;
        EXPECT_TRUE(b.panel->PrivatePanelClosed()) << c.rb;
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& r : b.shell.sim.RequestsTo(c.path))
                if (Param(r, c.key) == c.value)
                    return true;
            return false;
        })) << c.rb;
        // Waited for separately, because the request reaches the emulator before the browser has
        // the answer and shows the new address.
        EXPECT_TRUE(WaitUntil([&] {
            return b.shell.Form().Browsers().Get(BrowserRole::W2).LocationUrl().bytes() ==
                   c.address;
        })) << c.rb
            << " " << b.shell.Form().Browsers().Get(BrowserRole::W2).LocationUrl();
    }
    // "Нет": the plain log stays in W2.
    QTest::qWait(500);
    // Counts from the last Reset, so this one request is the plain log of case 4; the pause before
    // it leaves time for a further one to show up.
    EXPECT_EQ(b.shell.sim.RequestsTo("/capitalcity/logs.pl").size(), 1u);
    EXPECT_NE(b.shell.Form()
                  .Browsers()
                  .Get(BrowserRole::W2)
                  .LocationUrl()
                  .bytes()
                  .find("logs.pl?log=281937465"),
              std::string::npos);
}

// Held, F1 repeats at the rate the game answers; released, at most the post on its way follows.
TEST(BattleE2E, HeldF1PostsFightApplicationsOnlyWhileHeld) {
    Battle b;
    b.shell.Form().Hotkeys().SetEnabled(true);
    QWidget* page = b.shell.Form().Browsers().Get(BrowserRole::GameView).View();
    ASSERT_NE(page, nullptr);
    b.shell.Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.shell.Form()));
    page->setFocus();
    // The focus may land on a child of the page, so either is accepted, and the key events go to
    // the widget that really holds it.
    ASSERT_TRUE(WaitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == page || page->isAncestorOf(focus));
    }));
    QWidget* focus = QApplication::focusWidget();
    const auto posts = [&] { return b.shell.sim.RequestsTo("/capitalcity/zayavka.pl"); };
    // One press with no release and no auto-repeat events from the test, so any further posts come
    // from the program's own repeating.
    QTest::keyPress(focus, Qt::Key_F1);
    QTest::qWait(1500);
    QTest::keyRelease(focus, Qt::Key_F1);
    const std::size_t atRelease = posts().size();
    QTest::qWait(1500);
    const auto all = posts();
    EXPECT_GE(atRelease, 2u);              // it repeats while held
    EXPECT_LE(all.size(), atRelease + 1);  // released: the one on its way at most
    std::set<std::string> numbers;
    for (const auto& r : all) {
        EXPECT_EQ(Utf8(r["method"]), "POST");
        EXPECT_EQ(Param(r, "level"), "fiz");
        numbers.insert(Param(r, "tmp"));
    }
    // The set drops duplicates, so equal sizes mean that no two posts carried the same tmp.
    EXPECT_EQ(numbers.size(), all.size());
    QTest::qWait(1000);
    EXPECT_EQ(posts().size(), all.size());
}

TEST(BattleE2E, AStalledLookupNeverFreezesTheWindow) {
    Battle b;
    // The answer is held for 30 s, longer than the 20 s allowed for the dialog below, so it cannot
    // be what ends the lookup.
    b.shell.sim.Fault("/capitalcity/inf.pl", 30000);
    QTest::mouseClick(b.label, Qt::LeftButton);
    ASSERT_TRUE(b.panel->LookupPending());
    // The window answers while the lookup waits: a menu opens and closes.
    QMenu* menu = Menu(b.shell.Form(), "N1");
    ASSERT_NE(menu, nullptr);
    // Opened from the event loop, which runs inside the wait below; a blocked loop would never
    // show the menu.
    QTimer::singleShot(0, menu, [menu] { menu->popup(QPoint(40, 40)); });
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 3000));
    // Still pending, which proves the menu opened during the lookup and not after it.
    EXPECT_TRUE(b.panel->LookupPending());
    menu->hide();
    // The client's time-out ends the lookup: the logged error, and the word that the game did
    // not answer (not "Вы не в бою!").
    ASSERT_TRUE(WaitUntil([&] { return !b.shell.dialogs.shown.empty(); }, 20000));
    EXPECT_EQ(cp1251::ToUtf8(b.shell.dialogs.shown.back().text),
              "Игра не ответила. Попробуйте ещё раз.");
    EXPECT_FALSE(b.panel->isVisible());
    const auto& lines = b.shell.Ctx().errorLog.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(
        lines.back().find("Ошибка связи (PrvtInChat): "_w + b.Base() + "inf.pl?login=Strelok"),
        std::string::npos);
    b.shell.sim.ClearFaults();
}

// The home site's avatar list stalls (W2 asked for it for an information page): the battle
// lookup does not wait behind it, it reaches the game at once and the panel opens.
TEST(BattleE2E, AStalledAvatarListHoldsUpNoLookup) {
    Battle b;
    const std::string list = "/home/varsel/foto/all2.htm";
    b.shell.sim.Stall(list);
    b.shell.Form()
        .Browsers()
        .Get(BrowserRole::W2)
        .Navigate(cp1251::Text::FromBytes(b.Base() + "inf.pl?login=Strelok"));
    ASSERT_TRUE(b.shell.WaitForRequest(list));
    QTest::qWait(300);  // the list's request is on the wire, the page's own requests are done
    // The information page W2 loaded used the same path, so its request is part of this starting
    // count.
    const std::size_t lookups = b.shell.sim.RequestsTo("/capitalcity/inf.pl").size();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(b.label, Qt::LeftButton);
    ASSERT_TRUE(b.shell.WaitForRequest("/capitalcity/inf.pl", lookups + 1, 5000));
    // The wait above allows 5 s, but the lookup has to arrive within 1 s; a late one fails here
    // with its time shown.
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(WaitUntil(
        [&] { return b.panel->isVisible() && b.panel->SecondTeam()->count() == 2; }, 5000));
    EXPECT_LT(clock.elapsed(), 3000);
    // The short=1 tells the panel's lookup from W2's own request for the page.
    EXPECT_EQ(Utf8(b.shell.sim.RequestsTo("/capitalcity/inf.pl").back()["query"]),
              "short=1&login=Strelok");
    EXPECT_EQ(b.shell.sim.RequestsTo(list).size(), 1u);
    b.shell.sim.ClearFaults();
}

TEST(BattleE2E, ALookupAnsweredWithAnErrorStatusIsNoAnswer) {
    Battle b;
    // No delay this time, just status 500: a prompt error must lead to the same message as
    // silence.
    b.shell.sim.Fault("/capitalcity/inf.pl", 0, 500);
    QTest::mouseClick(b.label, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !b.shell.dialogs.shown.empty(); }, 20000));
    EXPECT_EQ(cp1251::ToUtf8(b.shell.dialogs.shown.back().text),
              "Игра не ответила. Попробуйте ещё раз.");
    EXPECT_FALSE(b.panel->isVisible());
    const auto& lines = b.shell.Ctx().errorLog.Lines();
    // One failed lookup leaves exactly one line in the log.
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("(PrvtInChat)") != std::string::npos; }),
              1);
    b.shell.sim.ClearFaults();

    // Answered again: the panel opens.
    b.Open();
}
