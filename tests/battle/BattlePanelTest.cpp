/*
 * Drives the battle panel through a fake shell: a click looks up the character's battle id, a new
 * id leads to a request for the log page, and that page fills the two team lists and their
 * captions. Battle prepares the canned answers and owns the fixture, while FakeHttp, FakeBrowser
 * and the error log record what the panel asked for and reported. Tests compare those records as
 * well as the widgets. Since answers arrive asynchronously, most tests go through Open, which
 * waits for both requests; one test holds the answers back to fix their order.
 */
#include "battle/BattlePanel.h"

#include "app/ClickLabel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

namespace {

using Kind = FakeBrowser::Kind;

QString AccessibleName(QObject* o) {
    // Null when Qt has no accessible interface for the object. The empty name then fails the
    // comparison with the caption and does not crash.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}
QString Caption(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    // The last cast is unchecked, so a widget that is neither a group box nor a push button has to
    // be a QLabel.
    return static_cast<QLabel*>(w)->text();
}

// Must stay above the two addresses built from it: globals in one file are initialised in the
// order they are written.
const std::string kBase = "http://127.0.0.1:1/capitalcity/";
// The fake finds a page by its exact address, so this has to match what the panel builds,
// character for character and in parameter order.
const std::string kLookup = kBase + "inf.pl?short=1&login=Strelok";
const std::string kLog = kBase + "logs.pl?log=123456789";

std::string LogPage() {
    // Strelok, the login used below, stands before the first "</font>" and so in the first team.
    // Tests that expect "Союзники" over that list depend on it.
    return "<HTML><BODY><font class=date>12:00</font> <font color=red>"
           "<B>Strelok</B> [8], <B>Лучник</B> [9]</font> и <font color=blue><B>Mag</B> [10], "_w
           "<B>Orc</B> [7], <B>Elf</B> [3]</font> бросили вызов друг другу.<BR>\r\n"_w
           "<font class=dsc>(Бой 123456789) Тип боя: с оружием</font>\r\n</BODY></HTML>\r\n"_w;
}

struct Battle {
    Battle() {
        f.ShowCity("capitalcity");
        // A child widget reports isVisible() as true only if its parents are visible too, so
        // without this the visibility checks would fail even for an open panel. It also gives the
        // host the window handle that the right-click test needs.
        f.host.show();
        f.http.pages[kLookup] = "login=Strelok\nbattle_id=123456789\nlevel=8\n";
        f.http.pages[kLog] = LogPage();
    }
    std::vector<std::string> Texts(QListWidget* list) const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(FromQString(list->item(i)->text()));
        return out;
    }
    // Goes through Windows-1251 back to UTF-8, so a title can be compared with a plain literal in
    // the tests.
    std::string Title(QGroupBox* box) const { return cp1251::ToUtf8(FromQString(box->title())); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : f.dialogs.shown)
            out.push_back(cp1251::ToUtf8(s.text));
        return out;
    }
    // Opens the panel and waits until both answers are in.
    void Open() {
        p->OpenBattlePrivate();
        // The log page is asked for once the lookup has answered, so both flags must be down. The
        // ASSERT leaves this function only; the calling test carries on after a timeout.
        ASSERT_TRUE(WaitUntil([&] { return !p->LookupPending() && !p->LogPagePending(); }));
    }
    // Declared before the panel because members are initialised in this order, and the panel is
    // built from parts of the fixture.
    ShellFixture f;
    std::string login = "Strelok";
    std::string colour = "Black";
    // Battle does not delete the panel: it sits under the host window, and a Qt parent deletes its
    // children. The two lambdas hold this object's address and read the login and colour when
    // called, so a Battle must not be copied or moved.
    BattlePanel* p = new BattlePanel(
        &f.host, *f.ctx, f.Fake(BrowserRole::W2), f.Fake(BrowserRole::Chat),
        [this] { return login; }, [this] { return colour; });
};

}  // namespace

TEST(BattlePanel, Layout) {
    Battle b;
    BattlePanel& p = *b.p;
    EXPECT_EQ(p.objectName(), "XPPanelPrBatt");
    EXPECT_EQ(p.size(), QSize(326, 393));
    EXPECT_FALSE(p.isVisible());
    // Closed and hidden are separate states. They agree here, but ShowPrivatePanel later makes the
    // panel visible while it still counts as closed.
    EXPECT_TRUE(p.PrivatePanelClosed());
    const auto box = [&](const char* name) { return p.findChild<QGroupBox*>(name); };
    // ASSERT, because the pointers are used right below and a missing box would otherwise crash
    // the run.
    ASSERT_TRUE(box("XPGroupBox14") && box("XPGroupBox15") && box("XPGroupBox16"));
    EXPECT_EQ(box("XPGroupBox14")->title(), "Приват в бою:");
    EXPECT_EQ(p.SecondTeamBox()->title(), "Команда:");
    EXPECT_EQ(p.FirstTeamBox()->title(), "Команда:");
    // The first team is on the left, although the accessors and the arguments of CaptionTeams name
    // the second one first.
    EXPECT_LT(p.FirstTeamBox()->x(), p.SecondTeamBox()->x());
    EXPECT_EQ(p.SecondTeam()->parent(), p.SecondTeamBox());
    EXPECT_EQ(p.FirstTeam()->parent(), p.FirstTeamBox());
    for (QListWidget* list : {p.SecondTeam(), p.FirstTeam()}) {
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(224, 224, 226));
    }
    EXPECT_EQ(p.SecondTeam()->palette().color(QPalette::Text), QColor(0xAF, 0x67, 0x32));
    EXPECT_EQ(p.FirstTeam()->palette().color(QPalette::Text), QColor(0x00, 0x40, 0x80));
    EXPECT_EQ(p.BattleChatBox()->font().family(), "Times New Roman");
    EXPECT_EQ(p.BattleChatBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(p.BattleLogLabel()->text(), "Ссылка на лог боя тут");
    auto* close = p.findChild<QPushButton*>("XPButton52");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "X");
    // A screen reader should announce the same text that is on display, so each accessible name is
    // compared with the widget's own caption.
    for (QWidget* w : std::initializer_list<QWidget*>{
             close, p.BattleLogLabel(), box("XPGroupBox14"), p.SecondTeamBox(), p.FirstTeamBox(),
             p.findChild<QGroupBox*>("XPGroupBox17")})
        EXPECT_EQ(AccessibleName(w), Caption(w)) << w->objectName().toStdString();
}

TEST(BattlePanel, OpensWithBothTeamsAndFetchesTheLogOncePerBattle) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.SecondTeam()->count() == 3; }));
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.PrivatePanelClosed());
    EXPECT_EQ(p.BattleId(), "123456789");
    EXPECT_EQ(p.LoadedBattleId(), "123456789");
    EXPECT_EQ(b.Texts(p.SecondTeam()),
              (std::vector<std::string>{"Mag [10]", "Orc [7]", "Elf [3]"}));
    EXPECT_EQ(b.Texts(p.FirstTeam()), (std::vector<std::string>{"Strelok [8]", "Лучник [9]"_w}));
    EXPECT_EQ(b.Title(p.FirstTeamBox()), "Союзники: - (2)");
    EXPECT_EQ(b.Title(p.SecondTeamBox()), "Противники: - (3)");
    // The accessible name has to follow the caption when it changes, not keep the "Команда:" it
    // was created with.
    EXPECT_EQ(AccessibleName(p.FirstTeamBox()), QStringLiteral("Союзники: - (2)"));
    EXPECT_TRUE(b.Messages().empty());

    // The second click closes; the third looks up again but keeps the lists of the same battle.
    p.OpenBattlePrivate();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.PrivatePanelClosed());
    b.Open();
    EXPECT_TRUE(p.isVisible());
    // Three clicks but just one log request: the second click closes without asking anything, and
    // the third finds the id it has already loaded.
    EXPECT_EQ(b.f.http.requested, (std::vector<std::string>{kLookup, kLog, kLookup}));
    EXPECT_EQ(p.SecondTeam()->count(), 3);

    // Another battle: the lists are emptied and filled from its page.
    b.f.http.pages[kLookup] = "battle_id=987654321\nlevel=8\n";
    // Here Strelok is in the second team, so the two captions must change sides compared with the
    // first battle.
    b.f.http.pages[kBase + "logs.pl?log=987654321"] =
        "Тип боя <B>A</B> [1]</font> и <B>Strelok</B> [8]"_w;
    // Needed before Open: on an open panel the toolbar click merely closes it, and no lookup would
    // be sent.
    p.ClosePrivatePanel();
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.LoadedBattleId() == "987654321"; }));
    EXPECT_EQ(b.Texts(p.SecondTeam()), (std::vector<std::string>{"Strelok [8]"}));
    EXPECT_EQ(b.Title(p.SecondTeamBox()), "Союзники: - (1)");
    EXPECT_EQ(b.Title(p.FirstTeamBox()), "Противники: - (1)");

    // The right-click on the toolbar label shows the panel as it is.
    p.ClosePrivatePanel();
    // Taken before the call so that the comparison below shows that no new request was made,
    // whatever the earlier steps asked for.
    const std::size_t asked = b.f.http.requested.size();
    p.ShowPrivatePanel();
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.PrivatePanelClosed());
    EXPECT_EQ(b.f.http.requested.size(), asked);
}

// A lookup that fails says so, never "not in battle".
TEST(BattlePanel, NotInBattleOrNoAnswer) {
    struct Case {
        const char* what;
        // "battle_id=12345" does yield an id, but the panel takes one of five characters as no
        // battle.
        std::string answer;  // empty: the lookup fails
        bool logged;
        std::string message;
    } cases[] = {
        {"five characters", "battle_id=12345\nlevel=8\n", false, "Вы не в бою!"},
        {"no battle", "login=Strelok\nlevel=8\n", false, "Вы не в бою!"},
        {"lookup fails", "", true, "Игра не ответила. Попробуйте ещё раз."},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so messages, requests and log lines start empty and can
        // be compared as whole lists.
        Battle b;
        if (c.answer.empty())
            b.f.http.pages.erase(kLookup);
        else
            b.f.http.pages[kLookup] = c.answer;
        b.Open();
        EXPECT_EQ(b.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_FALSE(b.p->isVisible()) << c.what;
        EXPECT_TRUE(b.p->PrivatePanelClosed()) << c.what;
        // Without a usable id the panel must stop after the lookup and not ask for a log page.
        EXPECT_EQ(b.f.http.requested, std::vector<std::string>{kLookup}) << c.what;
        const auto& lines = b.f.errorLog->Lines();
        // ASSERT, because lines[0] is read next. It also proves that "not in battle" leaves no
        // trace in the error log.
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged) {
            // The logged address has no "short=1", so it differs from the one requested and
            // kLookup would not be found here.
            EXPECT_NE(
                lines[0].find("Ошибка связи (PrvtInChat): "_w + kBase + "inf.pl?login=Strelok"),
                std::string::npos);
        }
    }
}

TEST(BattlePanel, LogPageFailuresLeaveTheListsEmptyAndRetry) {
    Battle b;
    BattlePanel& p = *b.p;
    // The page stays registered; the entry in this set alone makes the request fail.
    b.f.http.failing.insert(kLog);
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return b.f.errorLog->Lines().size() == 1u; }));
    // The line shows the base address followed directly by the battle id, not the full address of
    // the log page.
    EXPECT_NE(b.f.errorLog->Lines()[0].find("Ошибка связи: "_w + kBase + "123456789"),
              std::string::npos);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.SecondTeam()->count(), 0);
    // The empty id is what makes a retry possible: the log is skipped when the loaded id equals
    // the looked-up one.
    EXPECT_EQ(p.LoadedBattleId(), "");
    EXPECT_EQ(b.Title(p.SecondTeamBox()), "Команда:");

    // Not a log page: empty lists, no message, tried again next time.
    b.f.http.failing.clear();
    b.f.http.pages[kLog] = "<HTML>maintenance</HTML>";
    p.ClosePrivatePanel();
    b.Open();
    // Two openings with a lookup and a log request each. The third opening below brings the total
    // to 6.
    EXPECT_EQ(b.f.http.requested.size(), 4u);
    EXPECT_EQ(p.LoadedBattleId(), "");
    EXPECT_TRUE(b.Messages().empty());

    b.f.http.pages[kLog] = LogPage();
    p.ClosePrivatePanel();
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.SecondTeam()->count() == 3; }));
    EXPECT_EQ(b.f.http.requested.size(), 6u);
}

TEST(BattlePanel, ClicksWhileALookupIsOnItsWay) {
    Battle b;
    BattlePanel& p = *b.p;
    // From here answers arrive only when the test releases them, so each step in between can be
    // checked without waiting.
    b.f.http.holdAsync = true;
    p.OpenBattlePrivate();
    EXPECT_TRUE(p.LookupPending());
    p.OpenBattlePrivate();  // ignored: the answer on its way decides
    EXPECT_EQ(b.f.http.requested.size(), 1u);
    EXPECT_FALSE(p.isVisible());
    // Releases the lookup. Its handler shows the panel and asks for the log page, and that new
    // request is held in turn, as the count below shows.
    b.f.http.ReleaseHeld();
    EXPECT_TRUE(p.isVisible());
    ASSERT_EQ(b.f.http.held.size(), 1u);  // the log page
    // Closed and opened again before the log page arrives: it is not asked for twice.
    p.OpenBattlePrivate();
    p.OpenBattlePrivate();
    // Releases the lookup by its address and leaves the log page held, which recreates a reopening
    // that overtakes the log.
    ASSERT_TRUE(b.f.http.Release(kLookup));
    EXPECT_TRUE(b.f.http.held.size() == 1u && b.f.http.held[0].first == kLog);
    b.f.http.ReleaseHeld();
    EXPECT_EQ(p.SecondTeam()->count(), 3);
    // The second lookup did not cause a second log request, since one for the same battle was
    // still pending.
    EXPECT_EQ(b.f.http.requested, (std::vector<std::string>{kLookup, kLog, kLookup}));

    // An answer that arrives after the panel is gone finds nothing to change.
    p.ClosePrivatePanel();
    p.OpenBattlePrivate();
    // Deleting a child widget also takes it out of its Qt parent, so the host will not delete it
    // again.
    delete b.p;
    b.f.http.ReleaseHeld();
    EXPECT_TRUE(b.Messages().empty());
}

TEST(BattlePanel, SelectionTagsSendingAndTheFightersPage) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.SecondTeam()->count() == 3; }));
    QListWidget* secondTeam = p.SecondTeam();
    QListWidget* firstTeam = p.FirstTeam();

    // A click in List2 clears List1's selection and the other way round.
    firstTeam->item(0)->setSelected(true);
    // Item views receive mouse events on their viewport, and visualItemRect gives its coordinates.
    // Events sent to the list itself would miss the rows.
    QTest::mouseClick(secondTeam->viewport(), Qt::LeftButton, {},
                      secondTeam->visualItemRect(secondTeam->item(0)).center());
    // In extended selection a plain click replaces the selection, while Ctrl adds to it; Mag and
    // Elf are both needed for the tags.
    QTest::mouseClick(secondTeam->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      secondTeam->visualItemRect(secondTeam->item(2)).center());
    EXPECT_FALSE(firstTeam->item(0)->isSelected());
    EXPECT_TRUE(secondTeam->item(0)->isSelected() && secondTeam->item(2)->isSelected());

    p.TagSecondTeam();
    // Tags are put in front one after another in row order, so Elf from the last row comes before
    // Mag.
    EXPECT_EQ(p.BattleChatBox()->toPlainText(), " private [Elf]  private [Mag] ");
    QPlainTextEdit* memo = p.BattleChatBox();
    memo->setFocus();
    // The cursor has to go behind the tags, or the typed text could land in front of them.
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("привет"));
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(b.f.chatView.Requests().size(), 1u);
    // The blank before the first tag is gone, while the two between the tags remain as %20%20.
    // Return sends and adds no line break to the text.
    EXPECT_EQ(b.f.chatView.Requests()[0].url,
              kBase +
                  "ch.pl?color=Black&sys=&om=&lid=&text=private%20%5BElf%5D%20%20private%20%5BMag%"
                  "5D%20%EF%F0%E8%E2%E5%F2");
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // A click in the box clears both lists; a text without tags goes whole, a pasted line
    // break as a blank.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(secondTeam->selectedItems().isEmpty());
    QTest::keyClicks(memo, "Hi all");
    // The keypad's Enter is a different key code from Return and has to send as well.
    QTest::keyClick(memo, Qt::Key_Enter);
    EXPECT_EQ(b.f.chatView.Requests()[1].url,
              kBase + "ch.pl?color=Black&sys=&om=&lid=&text=Hi%20all");
    memo->insertPlainText(QStringLiteral("two\nlines"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(b.f.chatView.Requests()[2].url,
              kBase + "ch.pl?color=Black&sys=&om=&lid=&text=two%20lines");
    // A send that fails is one line of the error log.
    EXPECT_TRUE(b.f.chatView.EndOldest());
    // The first request ended well and this second one fails, so the single log line proves that
    // success is not logged. The third stays unanswered.
    EXPECT_TRUE(b.f.chatView.EndOldest({RequestReport::End::Failed, "HTTP 500"_gt}));
    ASSERT_EQ(b.f.errorLog->Lines().size(), 1u);
    // The address in the log ends at "ch.pl", so the query with the chat text does not stand
    // between it and the reason.
    EXPECT_NE(b.f.errorLog->Lines()[0].find("Ошибка связи (чат): "_w + kBase + "ch.pl: HTTP 500"),
              std::string::npos);

    // Tags stand in front of what was typed; the right-click on the box clears it.
    QTest::keyClicks(memo, "x");
    firstTeam->item(1)->setSelected(true);
    p.TagFirstTeam();
    EXPECT_EQ(FromQString(memo->toPlainText()), " private [Лучник] x"_w);
    p.ClearBattleChat();
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // A double-click opens the fighter's page in W2; with no current item nothing opens.
    p.SecondTeam()->setCurrentItem(nullptr);
    // The current item, not the selection, decides whose page opens, which is why it was set to
    // null first.
    p.OpenSecondTeamFighter();
    EXPECT_TRUE(b.f.w2View.Requests().empty());
    const QPoint second = firstTeam->visualItemRect(firstTeam->item(1)).center();
    QTest::mouseClick(firstTeam->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(firstTeam->viewport(), Qt::LeftButton, {},
                       firstTeam->visualItemRect(firstTeam->item(1)).center());
    ASSERT_FALSE(b.f.w2View.Requests().empty());
    // The level is cut off and the name encoded in Windows-1251: "Лучник [9]" becomes six escapes.
    // Just the last request is compared, so the number of requests is left open.
    EXPECT_EQ(b.f.w2View.Requests().back().url, kBase + "inf.pl?login=%CB%F3%F7%ED%E8%EA");
}

// Real buttons through the window: the press, the release and the context menu the window makes
// of them.
TEST(BattlePanel, RightClickKeepsTheSelectionAndTagsEverySelectedEntry) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.SecondTeam()->count() == 3; }));
    QListWidget* secondTeam = p.SecondTeam();
    QListWidget* firstTeam = p.FirstTeam();
    QWindow* window = b.f.host.windowHandle();
    // ASSERT, because the mouse events below are sent to this window; it exists only after the
    // host has been shown.
    ASSERT_NE(window, nullptr);
    // Events go to the window, so the row's centre is mapped from the viewport to the host. It is
    // worked out at each click, which keeps it right if the layout moves.
    const auto at = [&](QListWidget* list, int row) {
        return list->viewport()->mapTo(&b.f.host, list->visualItemRect(list->item(row)).center());
    };
    const auto click = [&](QListWidget* list, int row, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(window, button, modifiers, at(list, row));
        QTest::mouseRelease(window, button, modifiers, at(list, row));
    };

    click(secondTeam, 0, Qt::LeftButton);                       // Mag
    click(secondTeam, 2, Qt::LeftButton, Qt::ControlModifier);  // Elf
    click(secondTeam, 1, Qt::RightButton);                      // on Orc
    EXPECT_TRUE(secondTeam->item(0)->isSelected() && secondTeam->item(2)->isSelected());
    EXPECT_FALSE(secondTeam->item(1)->isSelected());
    // The right-click was on Orc, yet Orc gets no tag: the tags follow the selection, not the row
    // under the pointer.
    EXPECT_EQ(p.BattleChatBox()->toPlainText(), " private [Elf]  private [Mag] ");

    // A right-click in the other list tags its selection (none) and keeps this one.
    p.ClearBattleChat();
    click(firstTeam, 0, Qt::RightButton);
    EXPECT_EQ(secondTeam->selectedItems().size(), 2);
    EXPECT_TRUE(firstTeam->selectedItems().isEmpty());
    EXPECT_TRUE(p.BattleChatBox()->toPlainText().isEmpty());

    // The keyboard moves the selection into List2: List1's goes, as with a click.
    firstTeam->setFocus();
    // NoUpdate makes row 0 current without selecting it. A normal call would change the selection
    // here, before the Down key whose effect is being tested.
    firstTeam->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(firstTeam, Qt::Key_Down);
    EXPECT_TRUE(firstTeam->item(1)->isSelected());
    EXPECT_TRUE(secondTeam->selectedItems().isEmpty());
    QTest::keyClick(secondTeam, Qt::Key_Up);  // from Elf, the current entry
    EXPECT_FALSE(secondTeam->selectedItems().isEmpty());
    EXPECT_TRUE(firstTeam->selectedItems().isEmpty());
}

TEST(BattlePanel, BattleLogLinkByAnalyzerChoice) {
    const std::string log = kBase + "logs.pl?log=123456789";
    // The first row shows the choice number of the analyzer button, the second the one address
    // expected in W2. An empty address means that no page may open.
    const struct {
        int choice;
        std::string url;
    } cases[] = {
        {2, "http://127.0.0.1:1/darclan/cgi-bin/analizator.pl?Log=" + log +
                "&Score=on&Graph=on&GraphType=1"},
        {1, "http://127.0.0.1:1/sh/logs/?bkurl=" + log},
        {4, log},
        {3, kBase + "logs.pl?analiz=123456789"},
        {0, ""},
    };
    for (const auto& c : cases) {
        Battle b;
        // For 0 no button is touched, which covers the state in which the user has made no choice.
        if (c.choice != 0)
            b.f.settingsPanel->AnalyzerButton(c.choice)->setChecked(true);
        b.Open();
        ASSERT_TRUE(WaitUntil([&] { return b.p->SecondTeam()->count() == 3; }));
        QTest::mouseClick(b.p->BattleLogLabel(), Qt::LeftButton);
        // The click closes the panel for each choice, including 0, where there is no link to open.
        EXPECT_FALSE(b.p->isVisible()) << c.choice;
        EXPECT_TRUE(b.p->PrivatePanelClosed()) << c.choice;
        if (c.url.empty()) {
            EXPECT_TRUE(b.f.w2View.Requests().empty());
        } else {
            // Exactly one request is asserted before the first is read, so a link opened twice
            // would fail as well.
            ASSERT_EQ(b.f.w2View.Requests().size(), 1u) << c.choice;
            EXPECT_EQ(b.f.w2View.Requests()[0].url, c.url);
        }
    }
}
