// Program start: the application, the main window with its ordered start-up, then the loop.
#include "app/ConfigStore.h"
#include "app/ProgramSettingsFile.h"
#include "app/SignalWatcher.h"
#include "app/TForm1.h"
#include "browser/EngineVersion.h"
#include "browser/LazyBrowser.h"
#include "browser/WebEngineBrowser.h"
#include "net/LazyHttpClient.h"
#include "program/Composition.h"
#include "session/GameNav.h"

#include <QApplication>

int main(int argc, char** argv) {
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("varsel-lite"));
    app.setApplicationDisplayName(TForm1::ProgramCaption());
    SignalWatcher watcher;  // before anything slow, so an early SIGTERM still closes in order

    ShellServices services;
    services.programDir = ProgramDir();
    services.settings = LoadProgramSettings(services.programDir, app.arguments());
    services.engineVersion = EngineVersion();
    services.builtEngineMajor = VARSEL_BUILT_ENGINE_MAJOR;
    // One profile for the five browsers: one cookie store, kept for the run only.
    QWebEngineProfile* profile = MakeBrowserProfile(QString(), &app);
    services.makeBrowser = [profile](QObject* parent, const char* name) -> Browser* {
        return MakeNamedBrowser(name, parent, [profile](QObject* owner) -> Browser* {
            return new WebEngineBrowser(profile, owner);
        });
    };
    services.makeNav = MakeGameNav;
    services.http = std::make_unique<LazyHttpClient>(
        [dir = QCoreApplication::applicationDirPath().toStdString(),
         connectMs = services.settings.httpConnectTimeout * 1000L,
         totalMs = services.settings.httpTotalTimeout * 1000L] {
            return LoadCurlHttpClient(dir, connectMs, totalMs);
        });

    auto form = std::make_unique<TForm1>(std::move(services));
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, form.get(),
                     [&form] { form->close(); });
    // The end of the desktop session closes the program the same orderly way.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(),
                     [&form] { form->FormClose(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, form.get(),
                     [&form] { form->FormClose(); });

    WireFeatures(*form);
    form->Start();
    int code = 0;
    if (!form->IsClosed()) {
        form->show();
        code = app.exec();
    }
    form.reset();  // the browsers go before their profile
    return code;
}
