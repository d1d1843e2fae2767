// The desktop conveniences with the real engine in the real main window against the emulator:
// the start page and its login link, zoom and sound kept across pages, the screenshot file.
#include "app/BrowserPool.h"
#include "app/ConfigBase64.h"
#include "app/ConfigStore.h"
#include "common/QtText.h"
#include "desktop/DesktopView.h"
#include "session/PasswordVault.h"
#include "support/EngineOf.h"
#include "support/Files.h"
#include "support/LiveShell.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QImage>
#include <QStatusBar>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdlib>
#include <set>

namespace fs = std::filesystem;

namespace {

QVariant RunJs(Browser& browser, const QString& script) {
    auto& engine = EngineOf(browser);
    QVariant out;
    bool done = false;
    engine.Page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [&](const QVariant& v) {
                                     out = v;
                                     done = true;
                                 });
    WaitUntil([&] { return done; }, 10000);
    return out;
}

QWebEnginePage* PageOf(Browser& browser) {
    return EngineOf(browser).Page();
}

// Screenshots go into the test's folder: the desktop's pictures folder, as the user's dirs say.
void PicturesInTheTestFolder(LiveShell& live) {
    const fs::path xdg = std::getenv("XDG_CONFIG_HOME");
    WriteFile(xdg / "user-dirs.dirs",
              "XDG_PICTURES_DIR=\"" + (live.Dir() / "pics").string() + "\"\n");
}

bool StartPageShown(Browser& gameView) {
    return WaitUntil(
        [&] {
            return RunJs(gameView, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(QStringLiteral("Сохранённые логины"));
        },
        15000);
}

TEST(DesktopE2E, StartPageLogsInZoomAndSoundStayAndTheScreenshotIsTheView) {
    LiveShell live(false);
    // The saved demo login, its password protected with the test user's key.
    std::vector<std::string> lines = DefaultConfigLines();
    lines[0] = "demo";
    lines[1] = PasswordVault(PasswordVault::DefaultKeyPath()).Protect("demo");
    WriteFile(live.Dir() / "config.ex", config_base64::Pack(ConfigStore::JoinPlain(lines)));
    PicturesInTheTestFolder(live);
    live.Start();
    Browser& gameView = live.Form().Browsers().Get(BrowserRole::GameView);

    // The start page, written before any load.
    ASSERT_TRUE(StartPageShown(gameView));
    const QString text = RunJs(gameView, QStringLiteral("document.body.innerText")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Авторизация → Другой..."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("demo")));
    EXPECT_EQ(live.sim.Requests().size(), 0u);  // nothing fetched for it

    // Zoom and sound before the first page: the engine keeps them for every page after.
    DesktopView* view = DesktopView::Find(&live.Form());
    ASSERT_NE(view, nullptr);
    live.Form().findChild<QAction*>(QStringLiteral("ViewZoomIn"))->trigger();
    live.Form().findChild<QAction*>(QStringLiteral("ViewZoomIn"))->trigger();
    live.Form().findChild<QAction*>(QStringLiteral("ViewMute"))->trigger();

    // The saved login's link enters the game.
    RunJs(gameView, QStringLiteral("document.querySelector('a[href$=\"login/1\"]').click()"));
    ASSERT_TRUE(live.WaitForRequest("/capitalcity/enter.pl"));
    ASSERT_TRUE(WaitUntil(
        [&] { return gameView.LocationUrl().bytes().find("/index.pl") != std::string::npos; },
        20000));
    EXPECT_DOUBLE_EQ(PageOf(gameView)->zoomFactor(), 1.25);
    EXPECT_TRUE(PageOf(gameView)->isAudioMuted());
    // The page is laid out at the zoom: its CSS width is the view's width over the factor.
    QWidget* v = gameView.View();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int inner = RunJs(gameView, QStringLiteral("window.innerWidth")).toInt();
            return std::abs(inner - v->width() / 1.25) <= 2;
        },
        10000))
        << RunJs(gameView, QStringLiteral("window.innerWidth")).toInt() << " for " << v->width();

    const QString path = view->TakeScreenshot();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(
        path.startsWith(QString::fromStdString((live.Dir() / "pics/varsel-lite/").string())))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), v->size() * v->devicePixelRatio());
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 8; y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 8u) << "the screenshot is blank";
    EXPECT_TRUE(live.Form().statusBar()->currentMessage().contains(path));
    // A second one in the same second gets a name of its own.
    const QString again = view->TakeScreenshot();
    EXPECT_NE(again, path);
    EXPECT_TRUE(QImage(again).size() == image.size());
}

}  // namespace

// "Снимок экрана" from the tray menu while the window is hidden there: the window comes back and
// the shot is the drawn view, never a flat image reported as saved.
TEST(DesktopE2E, AShotWhileHiddenInTheTrayIsTheDrawnView) {
    LiveShell live(false);
    PicturesInTheTestFolder(live);
    live.Start();
    Browser& gameView = live.Form().Browsers().Get(BrowserRole::GameView);
    ASSERT_TRUE(StartPageShown(gameView));
    WaitUntil([] { return false; }, 500);  // drawn at least once

    live.Form().HideToTray();
    ASSERT_FALSE(live.Form().isVisible());
    DesktopView* view = DesktopView::Find(&live.Form());
    ASSERT_NE(view, nullptr);
    QString done = QStringLiteral("(none)");
    QObject::connect(view, &DesktopView::ScreenshotDone, [&](const QString& p) { done = p; });
    live.Form().findChild<QAction*>(QStringLiteral("ViewScreenshot"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return done != QStringLiteral("(none)"); }, 15000));
    ASSERT_FALSE(done.isEmpty()) << live.Form().statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(live.Form().isVisible());
    const QImage image(done);
    ASSERT_FALSE(image.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 8; y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 8u) << "the screenshot is one flat colour";
    EXPECT_TRUE(live.Form().statusBar()->currentMessage().contains(done));
}
