#include "app/Base64Unit.h"
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/PanelNtr.h"
#include "app/TForm1.h"
#include "common/Cp1251.h"
#include "session/AutorizePanel.h"
#include "session/PanelMap.h"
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
    std::ofstream(dir / "config.ex", std::ios::binary)
        << base64unit::Pack(ConfigStore::JoinPlain(lines));

    RecordingDialogs dialogs;
    TForm1 form(FakeShellServices(dir, dialogs));
    const SessionFeature session = WireSession(form);
    form.Start();
    form.show();

    QMenu* n1 = Menu(form, "N1");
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
    // "Удалить…" offers the same saved logins.
    QAction* remove = item("RemoveLogin");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Удалить…"));
    ASSERT_NE(remove->menu(), nullptr);
    const QList<QAction*> removeItems = remove->menu()->actions();
    ASSERT_EQ(removeItems.size(), 5);
    EXPECT_EQ(removeItems[0]->text(), QStringLiteral("hero"));
    EXPECT_TRUE(removeItems[0]->isVisible());
    EXPECT_FALSE(removeItems[1]->isVisible());
    EXPECT_EQ(removeItems[2]->text(), QStringLiteral("other"));

    auto& webB = static_cast<FakeBrowser&>(form.Context().browsers.Get(BrowserRole::GameView));
    n01->trigger();
    ASSERT_EQ(webB.Requests().size(), 1u);
    EXPECT_EQ(webB.Requests()[0].url, form.Context().settings.cities.Capital() + "enter.pl");
    EXPECT_EQ(webB.Requests()[0].body, "login=hero&psw=plain%20pw");
    AutorizePanel* autorize = AutorizePanel::Find(form.PanelHost());
    ASSERT_EQ(autorize, session.autorize);
    EXPECT_EQ(autorize->CurrentLogin(), "hero");
    EXPECT_FALSE(form.TimerEsc().IsEnabled());
    // With "Использовать Esc для W2" the login switches the hotkeys on.
    form.Settings()->Check3()->setChecked(true);
    form.TimerEsc().SetEnabled(false);
    n01->trigger();
    EXPECT_TRUE(form.TimerEsc().IsEnabled());
    webB.ClearRequests();

    auto* map = form.PanelHost()->findChild<PanelMap*>("PanelMap");
    ASSERT_EQ(map, session.map);
    EXPECT_FALSE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel2"), Qt::LeftButton);
    EXPECT_TRUE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel2"), Qt::LeftButton);
    EXPECT_FALSE(map->isVisible());
    QTest::mouseClick(ToolbarLabel(form, "XPLabel1"), Qt::LeftButton);
    ASSERT_EQ(webB.Requests().size(), 1u);
    EXPECT_EQ(webB.Requests()[0].frame, "main");
    EXPECT_TRUE(webB.Requests()[0].url.starts_with("battle.pl?"));
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
