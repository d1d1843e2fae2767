// The battle tools inside the real main window: the toolbar label, the hotkey poll's fight
// applications, the login and the chat's colour they use.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "battle/BattlePanel.h"
#include "battle/WireBattle.h"
#include "chat/PhrasesPanel.h"
#include "chat/WireChat.h"
#include "common/Cp1251.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <set>

namespace {

using Kind = FakeBrowser::Kind;

struct Window {
    Window() : form(FakeShellServices(tmp.path().toStdString(), dialogs)) {
        session = WireSession(form);
        chat = WireChat(form, session);
        battle = WireBattle(form, session, chat);
        form.Start();
        form.show();
        static_cast<FakeBrowser&>(form.Browsers().Get(BrowserRole::GameView))
            .SetLocation(base + "main.pl", "main");
    }
    FakeHttp& Http() { return static_cast<FakeHttp&>(form.Context().http); }
    FakeBrowser& Browser(Browser& b) { return static_cast<FakeBrowser&>(b); }
    std::vector<FakeBrowser::Request> Posts() {
        std::vector<FakeBrowser::Request> out;
        for (const auto& r : Browser(form.Browsers().Get(BrowserRole::GameView)).Requests())
            if (r.kind == Kind::Post)
                out.push_back(r);
        return out;
    }
    // Holds `keys` for `ms` milliseconds in the window, then lets them go.
    void Hold(std::initializer_list<Qt::Key> keys, int ms) {
        for (Qt::Key k : keys)
            QTest::keyPress(&form, k);
        QTest::qWait(ms);
        for (Qt::Key k : keys)
            QTest::keyRelease(&form, k);
    }

    const std::string base = "http://127.0.0.1:1/capitalcity/";
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form;
    SessionFeature session;
    ChatFeature chat;
    BattleFeature battle;
};

}  // namespace

TEST(BattleWiring, TheToolbarLabelOpensThePanelForTheLoggedInCharacter) {
    Window w;
    BattlePanel* panel = w.form.PanelHost()->findChild<BattlePanel*>("XPPanelPrBatt");
    ASSERT_EQ(panel, w.battle.panel);
    EXPECT_FALSE(panel->isVisible());
    ClickLabel* label = ToolbarLabel(w.form, "XPLabel16");
    EXPECT_EQ(panel->x(), label->x());
    EXPECT_EQ(panel->mapTo(&w.form, QPoint()).y() - w.form.centralWidget()->y(), 26);

    w.chat.phrases->SetChatColour("Red");
    w.session.loginPanel->EnterGame("Strelok", "pw");
    w.Http().pages[w.base + "inf.pl?short=1&login=Strelok"] = "battle_id=123456789\nlevel=8\n";
    w.Http().pages[w.base + "logs.pl?log=123456789"] =
        "Тип боя <B>Mag</B> [10]</font> и <B>Strelok</B> [8]"_w;
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return panel->SecondTeam()->count() == 1; }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->SecondTeamBox()->title(), "Союзники: - (1)");

    panel->BattleChatBox()->setPlainText(QStringLiteral(" private [Mag] hi"));
    QTest::keyClick(panel->BattleChatBox(), Qt::Key_Return);
    const auto& chat = w.Browser(w.form.Browsers().Get(BrowserRole::Chat)).Requests();
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].url, w.base + "ch.pl?color=Red&sys=&om=&lid=&text=private%20%5BMag%5D%20hi");

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    const std::size_t asked = w.Http().requested.size();
    QTest::mouseClick(label, Qt::RightButton);  // shows the panel as it is
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(w.Http().requested.size(), asked);
}

// A held key posts again only once its last post is no longer on its way, so nothing is left
// queued when it is released.
TEST(BattleWiring, AHeldFunctionKeyPostsAgainOnceItsLastPostHasGone) {
    Window w;
    FakeBrowser& gameView = w.Browser(w.form.Browsers().Get(BrowserRole::GameView));
    w.Hold({Qt::Key_F1}, 60);  // the poll is off: nothing
    EXPECT_TRUE(w.Posts().empty());

    w.form.Hotkeys().SetEnabled(true);
    QTest::keyPress(&w.form, Qt::Key_F1);
    QTest::qWait(120);  // several ticks: one post, waiting for its answer
    ASSERT_EQ(w.Posts().size(), 1u);
    EXPECT_EQ(w.Posts()[0].url, w.base + "zayavka.pl");
    EXPECT_EQ(w.Posts()[0].frame, "main");
    // Answered, or failed: the next tick posts again, with a fresh number.
    ASSERT_TRUE(gameView.EndOldest());
    ASSERT_TRUE(WaitUntil([&] { return w.Posts().size() == 2; }));
    ASSERT_TRUE(gameView.EndOldest({RequestReport::End::Failed, "HTTP 500"_gt}));
    ASSERT_TRUE(WaitUntil([&] { return w.Posts().size() == 3; }));
    QTest::qWait(60);
    EXPECT_EQ(w.Posts().size(), 3u);
    std::set<std::string> bodies;
    for (const auto& p : w.Posts()) {
        ASSERT_EQ(p.body.rfind("level=fiz&tmp=", 0), 0u) << p.body;
        bodies.insert(p.body);
    }
    EXPECT_EQ(bodies.size(), 3u);

    // Released: the post on its way is the last.
    QTest::keyRelease(&w.form, Qt::Key_F1);
    ASSERT_TRUE(gameView.EndOldest());
    QTest::qWait(60);
    EXPECT_EQ(w.Posts().size(), 3u);
    EXPECT_EQ(gameView.Unreported(), 0u);

    // Two keys in one tick each post, in the poll's order; each waits for its own answer.
    gameView.ClearRequests();
    QTest::keyPress(&w.form, Qt::Key_F3);
    QTest::keyPress(&w.form, Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return w.Posts().size() >= 2; }));
    QTest::qWait(60);
    const auto both = w.Posts();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].body.rfind("level=group&tmp=", 0), 0u) << both[0].body;
    EXPECT_EQ(both[1].body.rfind("level=haos&tmp=", 0), 0u) << both[1].body;
    ASSERT_TRUE(gameView.EndOldest());  // group's
    ASSERT_TRUE(WaitUntil([&] { return w.Posts().size() == 3; }));
    EXPECT_EQ(w.Posts()[2].body.rfind("level=group&tmp=", 0), 0u);
    QTest::keyRelease(&w.form, Qt::Key_F3);
    QTest::keyRelease(&w.form, Qt::Key_F2);
    while (gameView.EndOldest()) {
    }
}
