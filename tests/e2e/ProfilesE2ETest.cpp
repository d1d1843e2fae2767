// Two characters side by side: two programs of two profiles, each a process of its own with the
// real engine and the real main window, log in at the same emulator at once. Each program is
// this test binary again in its player's part, which settles its profile's folder and its lock
// as the program does and logs in through the login panel as a user would.
#include "app/BrowserPool.h"
#include "app/CommandLine.h"
#include "app/ConfigStore.h"
#include "app/MainWindow.h"
#include "app/ProgramSettingsFile.h"
#include "browser/Browser.h"
#include "browser/LazyBrowser.h"
#include "browser/WebEngineBrowser.h"
#include "common/QtText.h"
#include "desktop/FolderInstance.h"
#include "net/CurlHttpClient.h"
#include "program/Composition.h"
#include "session/GameNav.h"
#include "session/LoginPanel.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/GameSim.h"
#include "support/RecordingDialogs.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What a player is told, through its environment.
constexpr char kPlayerProfile[] = "VARSEL_PLAYER_PROFILE";
constexpr char kPlayerLogin[] = "VARSEL_PLAYER_LOGIN";        // "login:password"
constexpr char kPlayerSettings[] = "VARSEL_PLAYER_SETTINGS";  // the emulator's settings.ini
constexpr char kPlayerSays[] = "VARSEL_PLAYER_SAYS";          // a chat line once logged in

// What a player writes into its folder once its chat line is said: its window's title.
constexpr char kReadyFile[] = "player-ready.txt";
// What the test puts there to end the player.
constexpr char kStopFile[] = "player-stop";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Starts this binary as the player of `profile`.
pid_t StartPlayer(const fs::path& root, const std::string& profile, const std::string& login,
                  const std::string& says, const fs::path& errFile) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? std::size_t(n) : 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(errFile.c_str(), "w", stderr))
            _exit(126);
        setenv(kPlayerProfile, profile.c_str(), 1);
        setenv(kPlayerLogin, login.c_str(), 1);
        setenv(kPlayerSays, says.c_str(), 1);
        setenv(kPlayerSettings, (root / "settings.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        execl(self.c_str(), self.c_str(), "--gtest_filter=ProfilePlayer.*", nullptr);
        _exit(127);
    }
    return pid;
}

// Waits until `file` is there; not once the program `pid` has ended.
bool WaitForFile(const fs::path& file, pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (fs::exists(file))
            return true;
        siginfo_t ended{};  // looked at, not reaped: its status is read at the end
        if (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return fs::exists(file);
}

// The value of cookie `name` in a Cookie header.
std::string CookieValue(const std::string& header, const std::string& name) {
    const std::string key = name + "=";
    for (std::size_t at = 0; at < header.size();) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';'))
            ++at;
        const std::size_t end = std::min(header.find(';', at), header.size());
        if (header.compare(at, key.size(), key) == 0)
            return header.substr(at + key.size(), end - at - key.size());
        at = end;
    }
    return {};
}

}  // namespace

// The player's part: skipped unless the test below starts this binary as a player.
TEST(ProfilePlayer, PlaysUntilTold) {
    const std::string profile = Env(kPlayerProfile);
    if (profile.empty())
        GTEST_SKIP() << "started only as a player";
    std::string error;
    const fs::path folder =
        PrepareChosenFolder(ParseCommandLine({"--profile", profile}),
                            UserDataFolder(std::getenv("XDG_DATA_HOME"), nullptr), error);
    ASSERT_FALSE(folder.empty()) << error;
    const std::unique_ptr<FolderInstance> instance = FolderInstance::Claim(folder);
    if (!instance)
        return;  // the profile's program runs already: it was asked to show its window
    if (!fs::exists(folder / "settings.ini"))
        fs::copy_file(Env(kPlayerSettings), folder / "settings.ini");

    RecordingDialogs dialogs;
    ShellServices s;
    s.programDir = folder;
    s.profile = profile;
    s.settings = LoadProgramSettings(folder, QStringList());
    s.engineVersion = "102.0.5005.177";
    s.builtEngineMajor = 102;
    // The program's own profile: off the record, its cookies this process's alone.
    QWebEngineProfile* engineProfile = MakeBrowserProfile(QString());
    s.makeBrowser = [engineProfile](QObject* parent, BrowserRole role) -> Browser* {
        return MakeRoleBrowser(role, parent, [engineProfile](QObject* owner) -> Browser* {
            return new WebEngineBrowser(engineProfile, owner);
        });
    };
    s.makeNav = MakeGameNav;
    s.http = std::make_unique<CurlHttpClient>(5000, 10000, std::string(), DeliverOnEventLoop);
    s.dialogs = &dialogs;
    {
        MainWindow form(std::move(s));
        instance->AttachTo(form);
        WireFeatures(form);
        form.Start();
        form.show();

        const std::string login = Env(kPlayerLogin);
        const std::size_t colon = login.find(':');
        LoginPanel* panel = LoginPanel::Find(form.PanelHost());
        ASSERT_TRUE(panel);
        Browser& game = form.Browsers().Get(BrowserRole::GameView);
        bool framesetComplete = false;
        QObject::connect(&game, &Browser::DocumentComplete, [&] {
            framesetComplete = game.LocationUrl().bytes().find("/index.pl") != std::string::npos;
        });
        panel->OpenLoginPanel();
        panel->LoginEdit()->setText(QString::fromStdString(login.substr(0, colon)));
        panel->PasswordEdit()->setText(QString::fromStdString(login.substr(colon + 1)));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(panel->PasswordEdit(), &enter);
        ASSERT_TRUE(WaitUntil(
            [&] { return framesetComplete && !form.Context().nav.CityBaseUrl().empty(); }, 30000));

        // A chat line in the character's room, sent by the game view with its cookies.
        game.NavigateFrame(
            "chat"_gt,
            cp1251::Text::FromBytes(form.Context().nav.CityBaseUrl() +
                                    "ch.pl?color=Black&sys=&om=&lid=&text=" + Env(kPlayerSays)));
        WaitUntil([] { return false; }, 1500);
        WriteFile(folder / kReadyFile, form.windowTitle().toStdString());
        WaitUntil([&] { return fs::exists(folder / kStopFile); }, 120000);
    }
    delete engineProfile;  // after every browser
}

// Two profiles run at once, logged in as two characters of one city: each program's requests
// carry the session of its own character, each keeps its own files and lock, and a second
// program of a running profile starts nothing.
TEST(Profiles, TwoCharactersPlaySideBySide) {
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    GameSim::Options options;
    options.extraArgs = {"--settings", (root / "settings.ini").string()};
    GameSim sim(options);
    const fs::path profiles = root / "data" / "varsel-lite" / "profiles";
    struct Side {
        std::string profile, login, character, says;
        pid_t pid = -1;
    };
    // Ends the players however the test goes: told to, or killed when they do not.
    struct Players {
        fs::path profiles, root;
        std::vector<Side> sides;
        ~Players() {
            for (const Side& side : sides)
                WriteFile(profiles / side.profile / kStopFile, "");
            for (const Side& side : sides) {
                const std::optional<int> status = WaitForEnd(side.pid, 60000);
                if (!status) {
                    kill(side.pid, SIGKILL);
                    WaitForEnd(side.pid, 10000);
                }
                EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                    << side.profile << ": " << ReadFile(root / (side.character + ".err"));
            }
        }
    } players{profiles, root, {}};
    std::vector<Side>& sides = players.sides;
    sides = {
        {"Первый", "demo:demo", "demo", "sideOne"},
        {"second", "Strelok:strelok", "Strelok", "sideTwo"},
    };
    for (Side& side : sides)
        side.pid = StartPlayer(root, side.profile, side.login, side.says,
                               root / (side.character + ".err"));
    for (const Side& side : sides)
        ASSERT_TRUE(WaitForFile(profiles / side.profile / kReadyFile, side.pid, 90000))
            << side.profile << ": " << ReadFile(root / (side.character + ".err"));
    const auto saidBoth = [&] {
        int said = 0;
        for (const auto& line : sim.World()["chat"])
            said += line["text"] == sides[0].says || line["text"] == sides[1].says;
        return said == 2;
    };
    for (int i = 0; i < 150 && !saidBoth(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // A second program of a running profile ends at once and brings the first one forward.
    const pid_t again =
        StartPlayer(root, sides[0].profile, "demo:demo", "again", root / "again.err");
    const std::optional<int> ended = WaitForEnd(again, 30000);
    EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
    if (!ended) {
        kill(again, SIGKILL);
        WaitForEnd(again, 10000);
    }
    EXPECT_NE(ReadFile(root / "again.err").find("its window was brought to the front"),
              std::string::npos)
        << ReadFile(root / "again.err");

    const nlohmann::json world = sim.World();
    const nlohmann::json record = sim.Requests();
    std::vector<std::string> sessions;
    for (const Side& side : sides) {
        SCOPED_TRACE(side.profile);
        const fs::path folder = profiles / side.profile;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(ReadFile(folder / kReadyFile),
                  "Varsel - Lite [" + side.profile + "] - " + side.character);
        ConfigStore stored;
        EXPECT_EQ(stored.LoadConfig(folder), ConfigStore::LoadResult::Loaded);
        EXPECT_EQ(stored.Read(0).bytes(), side.character) << "the profile's own saved login";
        EXPECT_TRUE(fs::exists(folder / "varsel.lock"));

        // The game said the line as this profile's character ...
        bool said = false;
        for (const auto& line : world["chat"])
            if (line["text"] == side.says) {
                said = true;
                EXPECT_EQ(line["login"], side.character);
            }
        EXPECT_TRUE(said);
        // ... because the request carried its session, and only its session.
        std::string session;
        for (const auto& r : record)
            if (r["normPath"] == "/capitalcity/ch.pl" &&
                r["queryText"].get<std::string>().find("text=" + side.says) != std::string::npos)
                session = CookieValue(r["cookie"].get<std::string>(), "gsid");
        EXPECT_FALSE(session.empty());
        sessions.push_back(session);
    }
    EXPECT_NE(sessions[0], sessions[1]);
}
