/*
 * Runs the session panels through a real MainWindow with a prepared configuration file, fake
 * browsers and recorded dialogs. The order is fixed: write the file, build the window, call
 * WireSession, then Start, which fills the login menu. From there a menu entry posts a login to
 * the game view, and the toolbar labels toggle the map or load the battle screen. One window
 * serves the whole test, so requests and the hotkey state carry over between steps.
 */
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigBase64.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "common/Cp1251.h"
#include "session/LoginPanel.h"
#include "session/MapPanel.h"
#include "session/WireSession.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The session panels on the real main window: the start-up fills the login menu, the menu
// logs in, the toolbar opens the map.
TEST(WireSession, MenuToolbarAndStartUpReachThePanels) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);  // the key stays in the test's folder
    std::vector<std::string> lines = DefaultConfigLines();
    lines[0] = "hero";
    lines[1] = "plain pw";
    lines[4] = "other";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // window is made.
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));

    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(dir, dialogs));
    const SessionFeature session = WireSession(form);
    form.Start();
    form.show();

    QMenu* loginsMenu = Menu(form, "N1");
    const auto item = [loginsMenu](const char* name) -> QAction* {
        for (QAction* a : loginsMenu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    };
    auto* firstSavedLogin = item("N01");
    ASSERT_NE(item("N2"), nullptr);
    ASSERT_NE(firstSavedLogin, nullptr);
    EXPECT_EQ(firstSavedLogin->text(), QStringLiteral("hero"));
    EXPECT_TRUE(firstSavedLogin->isVisible());
    EXPECT_FALSE(item("N02")->isVisible());
    EXPECT_EQ(item("N03")->text(), QStringLiteral("other"));
    // "Удалить…" offers the same saved logins.
    QAction* remove = item("RemoveLogin");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Удалить…"));
    ASSERT_NE(remove->menu(), nullptr);
    const QList<QAction*> removeItems = remove->menu()->actions();
    // Five entries exist even with two logins; unused ones are hidden, so index k - 1 matches slot
    // k.
    ASSERT_EQ(removeItems.size(), 5);
    EXPECT_EQ(removeItems[0]->text(), QStringLiteral("hero"));
    EXPECT_TRUE(removeItems[0]->isVisible());
    EXPECT_FALSE(removeItems[1]->isVisible());
    EXPECT_EQ(removeItems[2]->text(), QStringLiteral("other"));

    auto& gameView = static_cast<FakeBrowser&>(form.Browsers().Get(BrowserRole::GameView));
    firstSavedLogin->trigger();
    ASSERT_EQ(gameView.Requests().size(), 1u);
    EXPECT_EQ(gameView.Requests()[0].url, form.Context().settings.cities.Capital() + "enter.pl");
    // "plain pw" has no "sbx1:" prefix and is taken as the password itself; its space goes out as
    // %20.
    EXPECT_EQ(gameView.Requests()[0].body, "login=hero&psw=plain%20pw");
    LoginPanel* loginPanel = LoginPanel::Find(form.PanelHost());
    ASSERT_EQ(loginPanel, session.loginPanel);
    EXPECT_EQ(loginPanel->CurrentLogin(), "hero");
    EXPECT_FALSE(form.Hotkeys().IsEnabled());
    // With "Использовать Esc для W2" the login switches the hotkeys on.
    form.Settings()->UseEscForW2Check()->setChecked(true);
    // Switched off by hand so that only the second login can be what turns them on.
    form.Hotkeys().SetEnabled(false);
    firstSavedLogin->trigger();
    EXPECT_TRUE(form.Hotkeys().IsEnabled());
    gameView.ClearRequests();

    auto* map = form.PanelHost()->findChild<MapPanel*>("PanelMap");
    ASSERT_EQ(map, session.map);
    EXPECT_FALSE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel2"), Qt::LeftButton);
    EXPECT_TRUE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel2"), Qt::LeftButton);
    EXPECT_FALSE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel1"), Qt::LeftButton);
    // The requests were cleared after the login, so a count of 1 also shows that opening and
    // closing the map sent nothing.
    ASSERT_EQ(gameView.Requests().size(), 1u);
    EXPECT_EQ(gameView.Requests()[0].frame, "main");
    EXPECT_TRUE(gameView.Requests()[0].url.starts_with("battle.pl?"));
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
