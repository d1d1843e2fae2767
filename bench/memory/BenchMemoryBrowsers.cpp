// Opens pages of the game emulator and waits, so measure.py can read the memory of this process
// and its engine processes.
//   bench_memory_browsers --mode bare|login|all|idle [--process-model per-site|default|limit1]
//   bare  - one plain engine view showing the frameset after a login;
//   login - the real main window (every feature wired), logged in from its panel, nothing else
//           used: the hidden browsers are not made;
//   all   - as login, then every browser used: WebRuk the inventory, WebChat the chat, WebB2 an
//           information page, and the HTTP client an online check;
//   idle  - as all, then a minute of nothing (the hidden browsers give their pages back).
// Prints "ready" on stdout once every page has completed, then runs until stdin closes; the
// browsers made so far go to stderr. The emulator runs as a child named gamesim.
#include "app/BrowserPool.h"
#include "browser/WebEngineBrowser.h"
#include "net/HttpClient.h"
#include "session/GameNav.h"
#include "support/GameSim.h"
#include "support/LiveShell.h"
#include "support/Wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string Arg(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

void Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

void Fail(const char* what) {
    std::fprintf(stderr, "bench_memory_browsers: %s\n", what);
    std::exit(1);
}

// Loads `url` into `b` and waits for its document.
bool Load(Browser& b, const std::string& url) {
    bool complete = false;
    const auto c = QObject::connect(&b, &Browser::DocumentComplete, [&] { complete = true; });
    b.Navigate(cp1251::Text::FromBytes(url));
    const bool ok = WaitUntil([&] { return complete; }, 20000);
    QObject::disconnect(c);
    return ok;
}

void ReportMade(BrowserPool& browsers) {
    for (const BrowserRole role :
         {BrowserRole::GameView, BrowserRole::Chat, BrowserRole::Inventory, BrowserRole::W2}) {
        Browser* b = &browsers.Get(role);
        // Each role's stand-in holds the real browser once it is made.
        const bool made = b->findChild<Browser*>() != nullptr;
        std::fprintf(stderr, "%s %s\n", qPrintable(b->objectName()), made ? "made" : "not made");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = Arg(argc, argv, "--mode", "login");
    const std::string model = Arg(argc, argv, "--process-model", "per-site");
    if (mode != "bare" && mode != "login" && mode != "all" && mode != "idle") {
        std::fprintf(stderr, "usage: %s --mode bare|login|all|idle\n", argv[0]);
        return 2;
    }
    PrepareEngineEnvironment();
    if (model != "per-site") {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags.replace("--process-per-site", model == "limit1" ? "--renderer-process-limit=1" : "");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    QApplication app(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[64];
        if (read(STDIN_FILENO, buf, sizeof buf) <= 0)
            app.quit();
    });
    QTimer::singleShot(180000, &app, &QApplication::quit);  // never outlive the measurement

    if (mode == "bare") {
        GameSim sim;
        QWebEngineProfile* profile = MakeBrowserProfile(QString(), &app);
        // One plain engine view showing the frameset, as a browser would after the login.
        auto bare = std::make_unique<QWebEngineView>();
        auto* page = new QWebEnginePage(profile, bare.get());
        bare->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadFinished, &app, [page](bool) {
            if (page->url().toString().contains(QStringLiteral("index.pl")))
                Ready();
        });
        QWebEngineHttpRequest request(QUrl(QString::fromStdString(sim.BaseUrl() + "enter.pl")),
                                      QWebEngineHttpRequest::Post);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setPostData("login=demo&psw=demo");
        bare->resize(697, 505);
        bare->show();
        page->load(request);
        const int rc = app.exec();
        bare.reset();
        return rc;
    }

    LiveShell shell;
    if (!shell.LoginFromPanel("demo", "demo"))
        Fail("the login did not reach the frameset");
    ShellContext& ctx = shell.Ctx();
    BrowserPool& browsers = shell.Form().Browsers();
    if (mode == "all" || mode == "idle") {
        const std::string base = ctx.nav.CityBaseUrl();
        bool checked = false;
        ctx.http.GetAsync(cp1251::Text::FromBytes(base + "/inf.pl?short=1&login=demo&1"),
                          [&checked](const HttpReply& reply) { checked = reply.ok; });
        if (!Load(browsers.Get(BrowserRole::Inventory), base + "/main.pl?edit=1&1") ||
            !Load(browsers.Get(BrowserRole::Chat), base + "/ch.pl?show=0&sys=0&om=1&lid=0") ||
            !Load(browsers.Get(BrowserRole::W2), base + "/inf.pl?login=demo") ||
            !WaitUntil([&checked] { return checked; }, 20000))
            Fail("a page did not complete");
    }
    if (mode == "idle") {
        QEventLoop idle;
        QTimer::singleShot(60000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    ReportMade(browsers);
    Ready();
    return app.exec();
}
