// Loads pages from the game emulator and waits, so measure.py can read the memory of this
// process and its engine processes.
//   bench_memory_browsers --base http://127.0.0.1:PORT/capitalcity/ --mode five|bare
//                         [--process-model per-site|default|limit1]
// Prints "ready" on stdout once every page has completed, then runs until stdin closes.
#include "browser/WebEngineBrowser.h"
#include "common/Cp1251.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    const std::string base = Arg(argc, argv, "--base", "");
    const std::string mode = Arg(argc, argv, "--mode", "five");
    const std::string model = Arg(argc, argv, "--process-model", "per-site");
    if (base.empty()) {
        std::fprintf(stderr, "usage: %s --base URL --mode five|bare\n", argv[0]);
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
    QTimer::singleShot(120000, &app, &QApplication::quit);  // never outlive the measurement

    QWebEngineProfile* profile = MakeBrowserProfile(QString(), &app);
    std::vector<std::unique_ptr<WebEngineBrowser>> browsers;
    std::unique_ptr<QWebEngineView> bare;
    const std::string login = "login=demo&psw=demo";

    if (mode == "bare") {
        // One plain engine view showing the frameset, as a browser would.
        bare = std::make_unique<QWebEngineView>();
        auto* page = new QWebEnginePage(profile, bare.get());
        bare->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadFinished, &app, [page](bool) {
            if (page->url().toString().contains("index.pl"))
                Ready();
        });
        QWebEngineHttpRequest request(QUrl(QString::fromStdString(base + "enter.pl")),
                                      QWebEngineHttpRequest::Post);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setPostData(QByteArray::fromStdString(login));
        bare->resize(1000, 700);
        bare->show();
        page->load(request);
        return app.exec();
    }

    // The program's five: WebB (shown, the frameset), W2's browser (shown, an information page)
    // and the hidden WebChat, WebRuk and WebOnC with their pages.
    for (int i = 0; i < 5; ++i)
        browsers.push_back(std::make_unique<WebEngineBrowser>(profile));
    auto pending = std::make_shared<int>(5);
    for (auto& b : browsers)
        QObject::connect(b.get(), &Browser::DocumentComplete, &app,
                         [pending, done = false]() mutable {
                             if (done)
                                 return;
                             done = true;
                             if (--*pending == 0)
                                 Ready();
                         });
    browsers[0]->View()->resize(1000, 700);
    browsers[0]->View()->show();
    browsers[1]->View()->resize(800, 600);
    browsers[1]->View()->show();
    // Log in first so the other pages share the session cookie.
    QObject::connect(browsers[0].get(), &Browser::DocumentComplete, &app,
                     [&, once = false]() mutable {
                         if (once)
                             return;
                         once = true;
                         browsers[1]->Navigate(base + "inf.pl?login=demo");
                         browsers[2]->Navigate(base + "ch.pl?show=0&sys=0&om=1&lid=0");
                         browsers[3]->Navigate(base + "main.pl?edit=1&1");
                         browsers[4]->Navigate(base + "inf.pl?short=1&login=demo&1");
                     });
    browsers[0]->Post(base + "enter.pl", "", login);
    const int rc = app.exec();
    browsers.clear();
    return rc;
}
