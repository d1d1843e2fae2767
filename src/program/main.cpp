// Program start: the application, the main window with its ordered start-up, then the loop.
#include "app/BrowserPool.h"
#include "app/CommandLine.h"
#include "app/ConfigStore.h"
#include "app/MainWindow.h"
#include "app/ProgramIdentity.h"
#include "app/ProgramSettingsFile.h"
#include "app/SignalWatcher.h"
#include "browser/EngineVersion.h"
#include "browser/WebEngineBrowser.h"
#include "common/Cp1251.h"
#include "desktop/FolderInstance.h"
#include "desktop/ProfileWindow.h"
#include "net/LazyHttpClient.h"
#include "net/ProxySetting.h"
#include "program/Composition.h"
#include "session/GameNav.h"

#include <QApplication>
#include <QDBusConnection>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

// --help, --version and the program folder are settled before the toolkit starts, so they work
// without a display. Returns the exit code when the program should not run, or -1.
int SettleCommandLine(int argc, char** argv, CommandLine& cl) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    cl = ParseCommandLine(args);
    const std::string name =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "varsel";
    switch (cl.action) {
        case CommandLine::Action::Help:
            std::fputs(UsageText(name).c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Error:
            std::fprintf(stderr, "%s: %s; try '%s --help'\n", name.c_str(), cl.error.c_str(),
                         name.c_str());
            return 2;
        case CommandLine::Action::ChooseProfile:
            return -1;  // the profile window's own start settles its folder
        case CommandLine::Action::Run:
            break;
    }
    if (cl.folder == CommandLine::Folder::Current)
        return -1;  // the current directory, exactly as started
    const std::filesystem::path userData =
        UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    std::string error;
    std::error_code ec;
    const std::filesystem::path folder = PrepareChosenFolder(cl, userData, error);
    if (folder.empty() || (std::filesystem::current_path(folder, ec), ec)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(),
                     error.empty() ? ("cannot enter " + folder.string()).c_str() : error.c_str());
        return 1;
    }
    // A folder of its own gets the alarm sounds the program came with.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        SeedSounds(InstalledSounds(exe.parent_path()), folder);
    return -1;
}

// What the window's first captions and icons wait for, done on a thread of its own while the
// engine starts: the session bus, which the accessibility bridge connects to at the first caption
// (some 10 ms, more on a busy bus or without one), and the image and icon plugins with the
// program's icon. The connection and the plugins are the program's own from then on.
class StartupHelpers {
public:
    StartupHelpers()
        : m_icon(std::async(std::launch::async, [] {
              (void)QDBusConnection::sessionBus();
              (void)QImageReader::supportedImageFormats();
              return ProgramIcon();
          })) {}
    ~StartupHelpers() {
        if (m_icon.valid())
            m_icon.wait();
    }
    // The program's icon, once made.
    QIcon Icon() { return m_icon.get(); }

private:
    std::future<QIcon> m_icon;
};

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (const int code = SettleCommandLine(argc, argv, cl); code >= 0)
        return code;
    if (cl.action == CommandLine::Action::ChooseProfile) {
        // Only the dialog: the profile chosen runs as a program of its own.
        QApplication app(argc, argv);
        SetUpProgramIdentity(app);
        app.setQuitOnLastWindowClosed(false);  // the end comes once the window is brought up
        ChooseProfileAndStart(UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                              QCoreApplication::applicationFilePath(), nullptr,
                              [](int status) { QCoreApplication::exit(status); });
        return app.exec();
    }
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    SignalWatcher watcher;  // before anything slow, so an early SIGTERM still closes in order
    StartupHelpers helpers;
    SetUpProgramIdentity(app, QIcon());  // the icon comes from the helpers, before the window
    // A second program in this folder shows the first one's window and ends untouched.
    const std::unique_ptr<FolderInstance> instance = FolderInstance::Claim(ProgramDir());
    if (!instance)
        return 0;

    ShellServices services;
    services.programDir = ProgramDir();
    services.profile = cl.folder == CommandLine::Folder::Profile ? cl.profile : std::string();
    services.settings = LoadProgramSettings(services.programDir, app.arguments());
    // The proxy reaches the engine before its first object exists (it reads it only then).
    const std::optional<ProxySetting> proxy = ParseProxySetting(services.settings.proxy);
    if (proxy)
        UseEngineProxy(*proxy);
    services.engineVersion = EngineVersion();
    services.builtEngineMajor = VARSEL_BUILT_ENGINE_MAJOR;
    // One profile for the browsers of every role: one cookie store, kept for the run only. It
    // starts the engine, so it is made with the first browser's first request, once the window
    // is drawn.
    QWebEngineProfile* profile = nullptr;
    services.makeBrowser = [&profile, &app](QObject* parent, BrowserRole role) -> Browser* {
        return MakeRoleBrowser(role, parent, [&profile, &app](QObject* owner) -> Browser* {
            if (profile == nullptr)
                profile = MakeBrowserProfile(QString(), &app);
            return new WebEngineBrowser(profile, owner);
        });
    };
    services.makeNav = MakeGameNav;
    // Page fetches run on the client's thread; their answers come back through the event loop.
    // The client (and the HTTP stack with it) is made on the first request.
    services.http = std::make_unique<LazyHttpClient>(
        [dir = QCoreApplication::applicationDirPath().toStdString(),
         options =
             CurlModuleOptions{services.settings.httpConnectTimeout * 1000L,
                               services.settings.httpTotalTimeout * 1000L,
                               proxy ? proxy->CurlUrl() : std::string(), DeliverOnEventLoop}] {
            return LoadCurlHttpClient(dir, options);
        },
        DeliverOnEventLoop);

    app.setWindowIcon(helpers.Icon());
    auto form = std::make_unique<MainWindow>(std::move(services));
    // A signal and the end of the desktop session close the program the same orderly way, but
    // never wait for a box.
    const auto closeOnRequest = [&form] { form->FormClose(MainWindow::CloseCause::Request); };
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, form.get(), closeOnRequest);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(), closeOnRequest);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, form.get(), closeOnRequest);

    instance->AttachTo(*form);
    // The window shows as soon as the configuration is read; the features are wired on it next.
    form->StartShown([&form] { WireFeatures(*form); });
    if (!proxy)  // after the configuration load, which begins the error log anew
        form->Context().LogError(
            "Ошибка в settings.ini: network/proxy не вида http://хост:порт или socks5://хост:порт, "
            "прокси не используется"_w);
    instance->LogListenFailure(form->Context());
    int code = form->ExitStatus();  // a signal may have ended the start-up
    if (!form->IsClosed())
        code = app.exec();
    form.reset();  // the browsers go before their profile
    return code;
}
