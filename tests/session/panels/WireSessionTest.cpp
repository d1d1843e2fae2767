/*
 * Starts a whole TForm1 on a prepared configuration file and follows a saved login from the menu
 * to the browser, then the toolbar to the map and the battle screen. The file has to exist before
 * Start, which fills the menu. Clicks are simulated by triggering an action or emitting the signal
 * of a label, and the fake browser keeps the requests of the whole test in one list.
 */
#include "app/Base64Unit.h"
#include "app/Unit1.h"
#include "common/Cp1251.h"
#include "session/AutorizePanel.h"
#include "session/PanelMap.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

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
    std::ofstream(dir / "config.ex", std::ios::binary)
        << base64unit::Pack(ConfigStore::JoinPlain(lines));

    RecordingDialogs dialogs;
    TForm1 form(FakeShellServices(dir, dialogs));
    form.Start();
    form.show();

    QMenu* n1 = form.MenuN1();
    const auto item = [n1](const char* name) -> QAction* {
        for (QAction* a : n1->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    };
    auto* n01 = item("N01");
    ASSERT_NE(item("N2"), nullptr);
    ASSERT_NE(n01, nullptr);
    EXPECT_EQ(n01->text(), QStringLiteral("hero"));
    EXPECT_TRUE(n01->isVisible());
    EXPECT_FALSE(item("N02")->isVisible());
    EXPECT_EQ(item("N03")->text(), QStringLiteral("other"));

    auto& webB = static_cast<FakeBrowser&>(form.Context().webB);
    n01->trigger();
    ASSERT_EQ(webB.Requests().size(), 1u);
    EXPECT_EQ(webB.Requests()[0].url, form.Context().settings.cities.Capital() + "enter.pl");
    EXPECT_EQ(webB.Requests()[0].body, "login=hero&psw=plain%20pw");
    AutorizePanel* autorize = AutorizePanel::Find(form.PanelHost());
    ASSERT_NE(autorize, nullptr);
    EXPECT_EQ(autorize->CurrentLogin(), "hero");

    auto* map = form.PanelHost()->findChild<PanelMap*>("PanelMap");
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isVisible());
    emit form.ToolbarLabel("XPLabel2")->clicked();
    EXPECT_TRUE(map->isVisible());
    emit form.ToolbarLabel("XPLabel2")->clicked();
    EXPECT_FALSE(map->isVisible());
    emit form.ToolbarLabel("XPLabel1")->clicked();
    // The login was the first request and nothing clears the list, so the battle screen is the
    // second; toggling the map in between added none.
    ASSERT_EQ(webB.Requests().size(), 2u);
    EXPECT_EQ(webB.Requests()[1].frame, "main");
    EXPECT_TRUE(webB.Requests()[1].url.starts_with("battle.pl?"));
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
