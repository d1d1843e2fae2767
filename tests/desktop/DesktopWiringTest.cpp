// The desktop conveniences on the real main window with fake browsers: the start page, the menu
// "Вид" and what it keeps in settings.ini across a restart.
#include "app/BrowserPool.h"
#include "app/ConfigBase64.h"
#include "app/MainWindow.h"
#include "app/ProgramSettingsFile.h"
#include "app/Settings.h"
#include "app/ShellHost.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "desktop/DesktopView.h"
#include "program/Composition.h"
#include "session/LoginPanel.h"
#include "support/Files.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <cstdlib>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

// One run of the program: the real main window on fake services, with its files in dir. Features
// are wired before Start(), so they are in place when the start page is written. Building a second
// Program on the same dir acts as a restart.
struct Program {
    explicit Program(const fs::path& dir) : form(FakeShellServices(dir, dialogs)) {
        WireFeatures(form);
        form.Start();
    }
    // The cast is unchecked and holds only while the services hand out FakeBrowser objects.
    FakeBrowser& Fake(Browser& b) { return static_cast<FakeBrowser&>(b); }
    FakeBrowser& GameView() { return Fake(form.Browsers().Get(BrowserRole::GameView)); }
    FakeBrowser& W2View() { return Fake(form.Browsers().Get(BrowserRole::W2)); }
    // Looks the action up by object name among all descendants of the window; the result is null
    // when there is none.
    QAction* Action(const char* name) { return form.findChild<QAction*>(QLatin1String(name)); }

    // Members are initialised in this order, and form's services are built from dialogs, so
    // dialogs has to stay first.
    RecordingDialogs dialogs;
    MainWindow form;
};

class DesktopWiring : public ::testing::Test {
protected:
    // Each test gets a fresh folder, and the desktop's config lookup is pointed inside it before a
    // Program exists, so the user's own folders play no part.
    void SetUp() override {
        dir = tmp.path().toStdString();
        ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
    void WriteLogins(const std::vector<std::pair<int, std::string>>& logins) {
        std::vector<std::string> lines = DefaultConfigLines();
        for (const auto& [line, text] : logins)
            lines[static_cast<std::size_t>(line)] = text;
        WriteFile(dir / "config.ex", config_base64::Pack(ConfigStore::JoinPlain(lines)));
    }
    QTemporaryDir tmp;
    fs::path dir;
};

TEST_F(DesktopWiring, TheStartPageListsTheSavedLoginsAndItsLinksLogIn) {
    // Slots 1 and 3 are filled and slot 2 is left at its default, to show that a gap gets no link
    // and does not renumber the slot after it.
    WriteLogins({{0, "hero"}, {1, "plain pw"}, {4, "<i>x&y</i>"}, {5, "pw2"}});
    Program p(dir);
    const auto& written = p.GameView().Requests();
    // Starting makes exactly one request, a document written straight into the view, so no page is
    // loaded first.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].kind, FakeBrowser::Kind::WriteDocument);
    const std::string& page = written[0].body;
    EXPECT_NE(page.find("Авторизация &rarr; Другой..."_w), std::string::npos);
    EXPECT_NE(page.find("<a href=\"http://varsel-lite.invalid/login/1\">hero</a>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("login/3\">&lt;i&gt;x&amp;y&lt;/i&gt;</a>"), std::string::npos);
    EXPECT_EQ(page.find("login/2\""), std::string::npos);
    EXPECT_NE(page.find(VARSEL_TEST_VERSION), std::string::npos);
    // Every template marker has been replaced; one left over would still be in the page as a
    // comment.
    EXPECT_EQ(page.find("<!--"), std::string::npos);

    // "Другой..." opens the login panel; an address of no link does nothing.
    p.GameView().ClearRequests();
    LoginPanel* loginPanel = LoginPanel::Find(p.form.PanelHost());
    ASSERT_NE(loginPanel, nullptr);
    EXPECT_FALSE(loginPanel->isVisible());
    // Qt reports a widget as visible only when its ancestors are shown too, so without this the
    // panel would stay invisible even after the link opened it.
    p.form.show();
    emit p.GameView().LocalLinkClicked(
        cp1251::Text::FromBytes(Browser::kLocalLinkPrefix + std::string("login/new")));
    EXPECT_TRUE(loginPanel->isVisible());
    emit p.GameView().LocalLinkClicked(
        cp1251::Text::FromBytes(Browser::kLocalLinkPrefix + std::string("login/9")));
    // Covers both links above: opening the panel sends nothing, and slot 9 lies outside the five
    // slots, so it neither logs in nor navigates.
    EXPECT_TRUE(p.GameView().Requests().empty());
    // A saved login's link enters the game as its menu item does.
    emit p.GameView().LocalLinkClicked(
        cp1251::Text::FromBytes(Browser::kLocalLinkPrefix + std::string("login/1")));
    ASSERT_EQ(p.GameView().Requests().size(), 1u);
    EXPECT_EQ(p.GameView().Requests()[0].kind, FakeBrowser::Kind::Post);
    EXPECT_EQ(p.GameView().Requests()[0].url,
              p.form.Context().settings.cities.Capital() + "enter.pl");
    // The password is percent-encoded for the form body, its space as %20 and not as a plus sign.
    EXPECT_EQ(p.GameView().Requests()[0].body, "login=hero&psw=plain%20pw");
    // Once the game shows (the login's post navigated), a page's link to the same address is
    // no login.
    emit p.GameView().LocalLinkClicked(
        cp1251::Text::FromBytes(Browser::kLocalLinkPrefix + std::string("login/1")));
    EXPECT_EQ(p.GameView().Requests().size(), 1u);
}

// The start page's links name slots: removing a saved login while the page shows writes it again,
// so a link logs in the pair it names, not the one that moved up into its slot.
TEST_F(DesktopWiring, RemovingASavedLoginWritesTheStartPageAgain) {
    // Two full slots, so that removing the first makes the second move up: "other" goes from slot
    // 2 to slot 1.
    WriteLogins({{0, "hero"}, {1, "pw1"}, {2, "other"}, {3, "pw2"}});
    Program p(dir);
    LoginPanel* loginPanel = LoginPanel::Find(p.form.PanelHost());
    ASSERT_NE(loginPanel, nullptr);
    p.GameView().ClearRequests();
    loginPanel->RemoveLoginItem(1)->trigger();
    ASSERT_EQ(p.GameView().Requests().size(), 1u);
    EXPECT_EQ(p.GameView().Requests()[0].kind, FakeBrowser::Kind::WriteDocument);
    const std::string page = p.GameView().Requests()[0].body;
    EXPECT_NE(page.find("login/1\">other</a>"), std::string::npos) << page;
    EXPECT_EQ(page.find(">hero<"), std::string::npos);
    // The closing quote ties the search to the link's address, which must be gone now that one
    // login is left.
    EXPECT_EQ(page.find("login/2\""), std::string::npos);

    p.GameView().ClearRequests();
    // The same link that stood for "hero" before the removal now has to send the pair that took
    // over slot 1.
    emit p.GameView().LocalLinkClicked(
        cp1251::Text::FromBytes(Browser::kLocalLinkPrefix + std::string("login/1")));
    ASSERT_EQ(p.GameView().Requests().size(), 1u);
    EXPECT_EQ(p.GameView().Requests()[0].body, "login=other&psw=pw2");
    // Once the game shows, a removal writes no page over it.
    p.GameView().ClearRequests();
    loginPanel->RemoveLoginItem(1)->trigger();
    EXPECT_TRUE(p.GameView().Requests().empty());
    // Shows that the removal did take place, so the empty request list above means that no page
    // was written and not that nothing happened.
    EXPECT_EQ(loginPanel->SavedLoginItem(1)->isVisible(), false);
}

TEST_F(DesktopWiring, TheKeysReachTheViewMenu) {
    Program p(dir);
    p.form.show();
    p.form.activateWindow();
    // Shortcuts fire only in the active window, so key presses sent before activation would be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.form));
    QTest::keyClick(&p.form, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(p.GameView().Muted());
    // Ctrl with the equals key zooms in as well, so the plus sign's Shift is not needed on layouts
    // where the two share a key.
    QTest::keyClick(&p.form, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.1);
    // Two steps down from 1.1 pass through 1.0 and end at 0.9.
    QTest::keyClick(&p.form, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&p.form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 0.9);
    QTest::keyClick(&p.form, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.0);
}

TEST_F(DesktopWiring, ViewMenuComesAfterTheDescribedMenusAndInTheTray) {
    Program p(dir);
    const QList<QAction*> top = p.form.menuBar()->actions();
    ASSERT_FALSE(top.isEmpty());
    // The ampersand marks the mnemonic letter in a Qt menu title and is taken out before
    // comparing.
    EXPECT_EQ(top.back()->text().remove(QLatin1Char('&')), QStringLiteral("Вид"));
    EXPECT_EQ(top[top.size() - 2]->objectName(), QStringLiteral("N38"));
    const QList<QAction*> tray = p.form.Tray()->contextMenu()->actions();
    ASSERT_FALSE(tray.isEmpty());
    // The tray holds the very same menu object as the menu bar, so check marks and enabled states
    // cannot differ between the two.
    EXPECT_EQ(tray.back()->menu(), DesktopView::Find(&p.form)->Menu());
    EXPECT_EQ(tray[tray.size() - 2]->objectName(), QStringLiteral("N42"));

    const struct {
        const char* action;
        const char* text;
        QKeySequence key;
    } items[] = {
        {"ViewZoomIn", "Увеличить", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"ViewZoomOut", "Уменьшить", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"ViewZoomReset", "Обычный размер", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"ViewMute", "Без звука", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"ViewScreenshot", "Снимок экрана", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
    };
    for (const auto& item : items) {
        QAction* a = p.Action(item.action);
        ASSERT_NE(a, nullptr) << item.action;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.text));
        // An action may have further shortcuts, as zooming in has with the equals key, so this
        // looks for the key in the list and does not compare the whole list.
        EXPECT_TRUE(a->shortcuts().contains(item.key)) << item.action;
    }
}

TEST_F(DesktopWiring, ZoomAndSoundAreKeptAcrossARestartAndW2HasItsOwnZoom) {
    {
        Program p(dir);
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.0);
        p.Action("ViewZoomIn")->trigger();
        p.Action("ViewZoomIn")->trigger();
        p.Action("ViewMute")->trigger();
        // Two steps up: 1.0 to 1.1, then to 1.25. W2 stays at 1.0 because its zoom is a setting of
        // its own, while the single mute setting reaches both views.
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.25);
        EXPECT_DOUBLE_EQ(p.W2View().Zoom(), 1.0);
        EXPECT_TRUE(p.GameView().Muted());
        EXPECT_TRUE(p.W2View().Muted());
        QAction* w2Out = p.form.findChild<QAction*>(QStringLiteral("W2ZoomOut"));
        ASSERT_NE(w2Out, nullptr);
        // The action belongs to the W2 window and not to the main one, yet it is found from the
        // main window because that window is below it in the object tree.
        EXPECT_EQ(w2Out->parent()->objectName(), QStringLiteral("TForm2"));
        w2Out->trigger();
        EXPECT_DOUBLE_EQ(p.W2View().Zoom(), 0.9);
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.25);
        p.form.FormClose();
    }
    // The file is read only after the first run has closed and been destroyed, so it shows what a
    // restart would find.
    const QSettings file(QString::fromStdString((dir / "settings.ini").string()),
                         QSettings::IniFormat);
    EXPECT_EQ(file.value("view/zoom").toString(), QStringLiteral("1.25"));
    EXPECT_EQ(file.value("w2/zoom").toString(), QStringLiteral("0.9"));
    EXPECT_EQ(file.value("view/mute").toString(), QStringLiteral("true"));
    {
        Program p(dir);
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.25);
        EXPECT_DOUBLE_EQ(p.W2View().Zoom(), 0.9);
        EXPECT_TRUE(p.GameView().Muted());
        // The restored setting must reach the menu's check mark as well as the browsers; otherwise
        // the next click would toggle from the wrong state.
        EXPECT_TRUE(p.Action("ViewMute")->isChecked());
        p.Action("ViewZoomReset")->trigger();
        p.Action("ViewMute")->trigger();
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.0);
        EXPECT_FALSE(p.GameView().Muted());
        EXPECT_FALSE(p.Fake(p.form.Browsers().Get(BrowserRole::Inventory)).Muted());
        p.form.FormClose();
    }
    {
        // A third run shows that going back to the defaults is stored too: the 1.25 and the mute
        // saved by the first run must not return.
        Program p(dir);
        EXPECT_DOUBLE_EQ(p.GameView().Zoom(), 1.0);
        EXPECT_FALSE(p.GameView().Muted());
        p.form.FormClose();
    }
}

// --set view/zoom, w2/zoom and view/mute give the views' start state (a run's values, the file
// keeps its own), and the views follow the settings whoever sets them.
TEST_F(DesktopWiring, TheViewsStartFromTheCommandLineAndFollowTheirSettings) {
    WriteFile(dir / "settings.ini", "[view]\nzoom=1.5\n");
    RecordingDialogs dialogs;
    ShellServices services = FakeShellServices(dir, dialogs);
    // The settings have to be replaced before the services are moved into the window; after the
    // move, the local object is no longer to be relied on.
    services.settings =
        LoadProgramSettings(dir, {QStringLiteral("--set"), QStringLiteral("view/zoom=2"),
                                  QStringLiteral("--set"), QStringLiteral("w2/zoom=0.5"),
                                  QStringLiteral("--set"), QStringLiteral("view/mute=true")});
    MainWindow form(std::move(services));
    WireFeatures(form);
    form.Start();
    ShellContext& ctx = form.Context();
    BrowserPool& browsers = form.Browsers();
    auto& gameView = static_cast<FakeBrowser&>(browsers.Get(BrowserRole::GameView));
    auto& w2View = static_cast<FakeBrowser&>(browsers.Get(BrowserRole::W2));
    QAction* mute = form.findChild<QAction*>(QStringLiteral("ViewMute"));
    ASSERT_NE(mute, nullptr);
    EXPECT_DOUBLE_EQ(gameView.Zoom(), 2.0);
    EXPECT_DOUBLE_EQ(w2View.Zoom(), 0.5);
    EXPECT_TRUE(gameView.Muted());
    EXPECT_TRUE(mute->isChecked());
    // Starting with 2 must leave the stored 1.5 alone, or a value meant for one run would become
    // permanent.
    EXPECT_EQ(
        QSettings(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat)
            .value("view/zoom")
            .toString(),
        QStringLiteral("1.5"));

    // From here the settings model is changed directly, without the menu. The browsers and the
    // check mark must follow it, which shows that the model is the one source of this state.
    ctx.settingsModel.SetFlag(settings::key::kViewMute, false);
    EXPECT_FALSE(gameView.Muted());
    EXPECT_FALSE(static_cast<FakeBrowser&>(browsers.Get(BrowserRole::Inventory)).Muted());
    EXPECT_FALSE(mute->isChecked());
    ctx.settingsModel.Set(settings::key::kViewZoom, "1.1");
    EXPECT_DOUBLE_EQ(gameView.Zoom(), 1.1);
    // The step starts from the value just set, 1.1, and gives 1.25; counted from the starting 2.0
    // it would end elsewhere.
    form.findChild<QAction*>(QStringLiteral("ViewZoomIn"))->trigger();  // the next step
    EXPECT_DOUBLE_EQ(gameView.Zoom(), 1.25);
    form.FormClose();
}

// settings.ini and BugsReport.txt are made owner-only, also where the umask lets others read; a
// settings.ini that is there keeps the rights its owner gave it.
TEST_F(DesktopWiring, NewFilesOfTheProgramAreOwnerOnlyAnOldSettingsFileKeepsItsRights) {
    // With this mask a file created in the usual way with 0666 would come out as 0644, so an
    // owner-only result must come from the program itself. The mask belongs to the whole process
    // and is put back after the run.
    const mode_t mask = ::umask(022);
    const auto modeOf = [](const fs::path& p) {
        return fs::status(p).permissions() & fs::perms::all;
    };
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    {
        Program p(dir);
        // The first change creates settings.ini at once, without waiting for the window to close,
        // so its rights can be checked straight away.
        p.Action("ViewZoomIn")->trigger();
        p.form.Context().LogError("x");
        EXPECT_EQ(modeOf(dir / "settings.ini"), ownerOnly);
        EXPECT_EQ(modeOf(dir / "BugsReport.txt"), ownerOnly);
        fs::permissions(dir / "settings.ini",
                        ownerOnly | fs::perms::group_read | fs::perms::others_read);
        // A second write over the file that now has wider rights: it must neither narrow them to
        // owner-only nor lose them by putting a new file in its place.
        p.Action("ViewZoomIn")->trigger();
        EXPECT_EQ(modeOf(dir / "settings.ini"),
                  ownerOnly | fs::perms::group_read | fs::perms::others_read);
        p.form.FormClose();
    }
    ::umask(mask);
    const QSettings file(QString::fromStdString((dir / "settings.ini").string()),
                         QSettings::IniFormat);
    // The value of the second step is in the file, so the rights were kept through a real write
    // and not because nothing was written.
    EXPECT_EQ(file.value("view/zoom").toString(), QStringLiteral("1.25"));
}

// The view menu is handed its window, the services and the game view, not the whole host (which
// would reach every browser): it works on those alone.
static_assert(!std::is_constructible_v<DesktopView, ShellHost&, Browser&, QWidget*>);

TEST(DesktopView, WorksOnItsWindowTheServicesAndTheGameViewAlone) {
    ShellFixture f;
    QMainWindow window;
    int broughtBack = 0;
    // The window is the view's parent although the view lives on the stack. Declared after the
    // window, the view is destroyed first and leaves the parent's child list; in the opposite
    // order the window would delete it as a child.
    DesktopView view(*f.ctx, {&window, [] { return nullptr; }, [&] { ++broughtBack; }, {}},
                     f.gameView, nullptr);
    EXPECT_EQ(view.parent(), &window);
    ASSERT_NE(view.Menu(), nullptr);
    view.ZoomGame(+1);
    // The zoom is read back from the settings model, since that is where the view menu puts a
    // change.
    EXPECT_GT(f.settingsModel->Program().viewZoom, 1.0);
    view.SetMuted(true);
    EXPECT_TRUE(f.settingsModel->Program().viewMute);
    // A hidden window is asked back before the shot; the fake game view has nothing to grab.
    EXPECT_TRUE(view.TakeScreenshot().isEmpty());
    // The window was never shown, so the shot asks for it exactly once, even though the shot then
    // fails.
    EXPECT_EQ(broughtBack, 1);
    EXPECT_EQ(window.statusBar()->currentMessage(),
              QStringLiteral("Снимок экрана не сохранён: нет вида игры"));
}

// Without a view there is nothing to grab: the log and the status line say so.
TEST_F(DesktopWiring, AScreenshotWithoutAViewIsReportedNotWritten) {
    Program p(dir);
    DesktopView* view = DesktopView::Find(&p.form);
    ASSERT_NE(view, nullptr);
    // An empty path is how a failed shot is reported to the caller.
    EXPECT_TRUE(view->TakeScreenshot().isEmpty());
    // The log is searched for Windows-1251 bytes, hence the _w literal, while the status line is
    // compared as Unicode text.
    EXPECT_NE(ReadFile(dir / "BugsReport.txt").find("Снимок экрана не сохранён"_w),
              std::string::npos);
    // Only the fixed beginning is compared, because the reason for the failure follows the colon.
    EXPECT_TRUE(p.form.statusBar()->currentMessage().startsWith(
        QStringLiteral("Снимок экрана не сохранён: ")));
}

}  // namespace
