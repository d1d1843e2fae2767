// Program start: the application, the main window with its ordered start-up, then the loop.
#include "app/ConfigStore.h"
#include "app/ProgramSettingsFile.h"
#include "app/SignalWatcher.h"
#include "app/Unit1.h"
#include "session/FakeBrowser.h"
#include "session/HttpClient.h"

#include <QApplication>

namespace {

class NoHttp : public HttpClient {
public:
    std::string Get(const std::string&) override { throw HttpError("no HTTP client"); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationDisplayName(TForm1::ProgramCaption());
    SignalWatcher watcher;  // before anything slow, so an early SIGTERM still closes in order

    ShellServices services;
    services.programDir = ProgramDir();
    services.settings = LoadProgramSettings(services.programDir, app.arguments());
    services.builtEngineMajor = VARSEL_BUILT_ENGINE_MAJOR;
    services.makeBrowser = [](QObject* parent, const char*) -> Browser* {
        return new FakeBrowser(parent);
    };
    services.http = std::make_unique<NoHttp>();

    TForm1 form(std::move(services));
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &form,
                     [&form] { form.close(); });
    // The end of the desktop session closes the program the same orderly way.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.FormClose(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.FormClose(); });

    form.Start();
    if (form.IsClosed())
        return 0;
    form.show();
    return app.exec();
}
