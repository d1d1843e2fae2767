// Program start: the application, the main window with its ordered start-up, then the loop.
#include "app/ConfigStore.h"
#include "app/ProgramSettingsFile.h"
#include "app/SignalWatcher.h"
#include "app/TForm1.h"
#include "browser/EngineVersion.h"
#include "browser/WebEngineBrowser.h"
#include "net/CurlHttpClient.h"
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
    services.makeBrowser = [profile](QObject* parent, const char*) -> Browser* {
        return new WebEngineBrowser(profile, parent);
    };
    services.makeNav = MakeGameNav;
    services.http = std::make_unique<CurlHttpClient>(services.settings.httpConnectTimeout * 1000L,
                                                     services.settings.httpTotalTimeout * 1000L);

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
