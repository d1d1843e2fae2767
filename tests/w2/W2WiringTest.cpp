// WireW2 on the real main window (fake browsers): menus, the start-up step, what shows W2.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigBase64.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/SettingsPanel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"
#include "w2/W2Window.h"
#include "w2/WireW2.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test builds one: a config file in dir, the main window on fake services, WireW2, then
// Start. dialogs is declared before form, so it is destroyed after the window whose services were
// built with it.
struct Program {
    explicit Program(const fs::path& dir) {
        std::vector<std::string> lines = DefaultConfigLines();
        lines[15] = "Друг"_w;
        lines[17] = "Третий"_w;
        std::ofstream(dir / "config.ex", std::ios::binary)
            << config_base64::Pack(ConfigStore::JoinPlain(lines));
        ShellServices s = FakeShellServices(dir, dialogs);
        s.settings.homeSite = "http://home.example";
        form = std::make_unique<MainWindow>(std::move(s));
        // WireW2 has to come before Start: its contacts menu is filled during start-up, from the
        // configuration loaded there.
        feature = WireW2(*form);
        form->Start();
    }
    FakeBrowser& W2View() {
        return static_cast<FakeBrowser&>(form->Browsers().Get(BrowserRole::W2));
    }
    W2Window* W2() { return form->findChild<W2Window*>(); }

    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    W2Feature feature;
};

QStringList Names(const QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

}  // namespace

TEST(WireW2, MenusToolbarTabAndContacts) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString());
    W2Window* w2 = p.W2();
    ASSERT_TRUE(w2);
    ASSERT_EQ(w2, p.feature.w2);
    EXPECT_FALSE(w2->isVisible());

    // "Информация": our items first, in their order.
    const QStringList infoMenu = Names(Menu(*p.form, "N3"));
    ASSERT_GE(infoMenu.size(), 9);
    EXPECT_EQ(infoMenu.mid(0, 9),
              (QStringList{"N35", "N30", "Ufptns1", "N70", "N31", "N72", "N71", "N32", "N33"}));
    const QList<QAction*> contactsMenu = Menu(*p.form, "N4")->actions();
    // Entry 0 opens the editor, so contact slots start at 1; the exact count also keeps the
    // indexes below in range.
    ASSERT_EQ(contactsMenu.size(), 31);
    EXPECT_EQ(contactsMenu[0]->text(), QStringLiteral("Ред. список..."));
    // LoadContactsMenu ran at start-up, after the configuration was loaded.
    EXPECT_TRUE(contactsMenu[1]->isVisible());
    EXPECT_EQ(contactsMenu[1]->text(), QStringLiteral("Друг"));
    EXPECT_FALSE(contactsMenu[2]->isVisible());
    EXPECT_TRUE(contactsMenu[3]->isVisible());

    QTest::mouseClick(ToolbarLabel(*p.form, "XPLabel3"), Qt::LeftButton);
    EXPECT_TRUE(w2->isVisible());
    w2->hide();
    // Tab held with "Использовать Esc для W2" on shows W2 while the main window is shown.
    p.form->show();
    p.form->Settings()->UseEscForW2Check()->setChecked(true);
    QTest::keyPress(p.form.get(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w2->isVisible(); }, 2000));
    QTest::keyRelease(p.form.get(), Qt::Key_Tab);
    w2->hide();
    // The editor, opened from W2's menu, hides W2.
    Menu(*p.form, "N4")->actions()[0]->trigger();
    EXPECT_FALSE(w2->isVisible());

    // A contact from the main menu: clipboard, page in W2, W2 shown.
    contactsMenu[3]->trigger();
    EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), "private [Третий] "_w);
    ASSERT_FALSE(p.W2View().Requests().empty());
    // The login is percent-encoded Windows-1251, one byte per letter: six letters give the six
    // escapes D2 F0 E5 F2 E8 E9, where UTF-8 would give twelve.
    EXPECT_EQ(p.W2View().Requests().back().url,
              "http://127.0.0.1:1/capitalcity/inf.pl?login=%D2%F0%E5%F2%E8%E9");
    EXPECT_TRUE(w2->isVisible());

    // W2's own menu holds the same command objects.
    const QMenu* people = w2->findChild<QMenu*>(QStringLiteral("MM2Contacts"));
    ASSERT_TRUE(people);
    // The lists hold QAction pointers, so equality means shared objects: a text or visibility
    // change shows in both menus at once.
    EXPECT_EQ(people->actions(), contactsMenu);
}

TEST(WireW2, TabThatOpensW2LeavesNoHotkeyPollRunning) {
    // W2 takes the focus while Tab is down: the release goes to W2, or is lost on the way.
    for (const bool releaseInW2 : {true, false}) {
        SCOPED_TRACE(releaseInW2 ? "release in W2" : "release lost");
        QTemporaryDir tmp;
        Program p(tmp.path().toStdString());
        W2Window* w2 = p.W2();
        HotkeyTimer& poll = p.form->Hotkeys();
        p.form->show();
        p.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.form.get()));
        p.form->Settings()->UseEscForW2Check()->setChecked(true);

        // Sent to the QWindow, the key takes Qt's window-system route to the focused widget, as a
        // real key press would; the widget overload used in the first test delivers straight to
        // its target.
        QTest::keyPress(p.form->windowHandle(), Qt::Key_Tab);
        EXPECT_TRUE(poll.IsTicking());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w2->isActiveWindow(); }, 2000));
        if (releaseInW2)
            QTest::keyRelease(w2->windowHandle(), Qt::Key_Tab);
        // With no release sent, the poll has to end without one once the focus has moved; both
        // cases get the same half second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !poll.IsTicking(); }, 500));
        EXPECT_FALSE(poll.IsKeyDown(Qt::Key_Tab));
        w2->hide();
    }
}

TEST(WireW2, MainWindowNewWindowsGoToW2UnlessCheck2) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString());
    BrowserPool& browsers = p.form->Browsers();
    // The handler answers inside the request itself. openIn starts null, so a W2 pointer after the
    // emit can only come from the handler, which has run by the time emit returns.
    NewWindowRequest toW2{"http://x/"_gt, nullptr, false};
    emit browsers.Get(BrowserRole::GameView).NewWindow(toW2);
    EXPECT_EQ(toW2.openIn, &browsers.Get(BrowserRole::W2));
    p.form->Settings()->DontUseW2Check()->setChecked(true);
    NewWindowRequest own{"http://x/"_gt, nullptr, false};
    emit browsers.Get(BrowserRole::GameView).NewWindow(own);
    // Null openIn with cancel false is the request just as it was sent: the W2 rule has left it
    // alone.
    EXPECT_EQ(own.openIn, nullptr);
    EXPECT_FALSE(own.cancel);
}

// The new-window rule follows the setting, whoever sets it; the box shows it.
TEST(WireW2, NewWindowsFollowTheDontUseW2Setting) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString());
    ShellContext& ctx = p.form->Context();
    BrowserPool& browsers = p.form->Browsers();
    ctx.settingsModel.SetFlag(settings::key::kDontUseW2, true);
    EXPECT_TRUE(p.form->Settings()->DontUseW2Check()->isChecked());
    NewWindowRequest own{"http://x/"_gt, nullptr, false};
    emit browsers.Get(BrowserRole::GameView).NewWindow(own);
    EXPECT_EQ(own.openIn, nullptr);
    // Clearing the flag on the same window shows that the rule follows later changes and is not
    // fixed at start-up.
    ctx.settingsModel.SetFlag(settings::key::kDontUseW2, false);
    NewWindowRequest toW2{"http://x/"_gt, nullptr, false};
    emit browsers.Get(BrowserRole::GameView).NewWindow(toW2);
    EXPECT_EQ(toW2.openIn, &browsers.Get(BrowserRole::W2));
}
