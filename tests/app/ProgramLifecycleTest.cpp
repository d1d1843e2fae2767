// The real program under the X display: started in a folder, ended with SIGTERM.
#include "app/ConfigBase64.h"
#include "app/ConfigStore.h"
#include "common/Cp1251.h"

#include "support/ChildProcess.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path MakeDir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("varsel-e2e-" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

// Starts the program in `cwd` with `args` and extra environment `env` ("NAME=value"); its error
// output goes to `errFile` when one is named.
pid_t Start(const fs::path& cwd, const std::vector<std::string>& args = {},
            const std::vector<std::string>& env = {}, const fs::path& errFile = {}) {
    const char* bin = std::getenv("VARSEL_BIN_DIR");
    const std::string program = std::string(bin ? bin : ".") + "/varsel";
    EXPECT_TRUE(fs::exists(program)) << program;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (!errFile.empty() && !freopen(errFile.c_str(), "w", stderr))
            _exit(126);
        for (const auto& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(program.c_str(), raw.data());
        _exit(127);
    }
    return pid;
}

// SIGTERM, then the exit status; a program still running 30 s later is killed and fails.
int Terminate(pid_t pid) {
    kill(pid, SIGTERM);
    if (const auto status = WaitForEnd(pid, 30000))
        return *status;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the program did not end within 30 s of SIGTERM";
    return status;
}

// Starts the program in `dir`, lets it come up, sends SIGTERM and returns its exit status.
int RunAndTerminate(const fs::path& dir) {
    const pid_t pid = Start(dir);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    return Terminate(pid);
}

// Starts the program, waits until `ready` holds (60 s at most), then ends it as above.
int RunUntilThenTerminate(const fs::path& cwd, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, const std::function<bool()>& ready) {
    const pid_t pid = Start(cwd, args, env);
    std::optional<int> ended;
    for (int i = 0; i < 600 && !ready() && !(ended = WaitForEnd(pid, 0)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended) << "the program ended by itself: " << *ended;
    EXPECT_TRUE(ready()) << "not ready within 60 s";
    return ended ? *ended : Terminate(pid);
}

// Waits until `ready` holds, 60 s at most.
bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 600; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

// In a forked child: what `socket` answers within 5 s goes on into `pipe`; false when it could
// not go on.
bool PassOnAnswer(int socket, int pipe) {
    pollfd in{socket, POLLIN, 0};
    char buffer[64];
    ssize_t n = 0;
    return !(::poll(&in, 1, 5000) == 1 && (n = ::read(socket, buffer, sizeof buffer)) > 0 &&
             ::write(pipe, buffer, std::size_t(n)) != n);
}

// Another user's process (nobody's) listening on `path`, as one that took the name first: it
// claims to have raised a window to whoever connects, and passes on through the pipe it returns
// the bytes it was sent. Needs root, to become that user.
struct Impostor {
    pid_t pid = -1;
    int received = -1;  // the pipe's reading end
};
Impostor ListenAsAnotherUser(const fs::path& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // The peer's credentials are those of the listen call.
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(path.c_str(), 0777) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::listen(fd, 4) != 0)
            _exit(1);
        pollfd caller{fd, POLLIN, 0};
        if (::poll(&caller, 1, 30000) != 1)
            _exit(2);
        const int client = ::accept(fd, nullptr, nullptr);
        if (::write(client, "raised\n", 7) != 7)
            _exit(3);
        if (!PassOnAnswer(client, pipeFds[1]))
            _exit(4);
        _exit(0);
    }
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// What the program at `path` answers another user's process (nobody's) that asks it to raise its
// window. Needs root, to become that user.
std::string AnswerToAnotherUser(const fs::path& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (fd < 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            _exit(1);
        if (::write(fd, "raise\n", 6) != 6)
            _exit(2);
        if (!PassOnAnswer(fd, pipeFds[1]))
            _exit(3);
        _exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string answer;
    char buffer[64];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer += "(the caller failed: " + std::to_string(status) + ")";
    return answer;
}

// The local sockets in `dir`.
std::vector<fs::path> SocketsIn(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_socket())
            found.push_back(e.path());
    return found;
}

// Waits until `file` holds `text`, 60 s at most.
bool WaitForText(const fs::path& file, const std::string& text) {
    return WaitFor([&] { return ReadFile(file).find(text) != std::string::npos; });
}

constexpr const char* kNotRaised = "so its window was not brought to the front";

}  // namespace

TEST(Program, EndedBySigtermLeavesItsConfigurationAsItWas) {
    const fs::path dir = MakeDir();
    std::vector<std::string> lines = DefaultConfigLines();
    lines[0] = "demo";
    lines[48] = "phrase";
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));
    const std::string before = ReadFile(dir / "config.ex");

    const int status = RunAndTerminate(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(dir / "config.ex"), before);
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
    EXPECT_FALSE(fs::exists(dir / "BugsReport.txt"));
    fs::remove_all(dir);
}

TEST(Program, EndedBySigtermWithAFailingStoreLogsItAndEndsWithoutABox) {
    const fs::path dir = MakeDir();
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const std::string before = ReadFile(dir / "config.ex");
    fs::create_directory(dir / "config.ex.new");  // the store cannot write its new file

    const int status = RunAndTerminate(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(ReadFile(dir / "BugsReport.txt").find("config.ex.new"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "config.ex"), before);
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
    fs::remove_all(dir);
}

TEST(Program, FirstStartInAnEmptyFolderStoresTheDefaults) {
    const fs::path dir = MakeDir();
    const int status = RunAndTerminate(dir);  // SIGTERM arrives while the warning is open
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string report = ReadFile(dir / "BugsReport.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    EXPECT_EQ(report.size() >= 17 ? report.substr(report.size() - 17) : report,
              "I/O - config.ex\r\n");
    ConfigStore stored;
    ASSERT_EQ(stored.LoadConfig(dir), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(stored.Lines(), DefaultConfigLines());
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
    fs::remove_all(dir);
}

// The desktop entry's --user-data and --dir give the program a private folder of its own, with
// the alarm sounds; the folder it was started in stays untouched.
TEST(Program, UserDataAndNamedFoldersAreCreatedPrivateWithTheSounds) {
    const fs::path root = MakeDir();
    const fs::path cwd = root / "cwd";
    fs::create_directories(cwd);
    struct Case {
        std::vector<std::string> args;
        fs::path folder;
    };
    const Case cases[] = {
        {{"--user-data"}, root / "data" / "varsel-lite"},
        {{"--dir", (root / "named" / "deeper").string()}, root / "named" / "deeper"},
        {{"--dir=rel"}, cwd / "rel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const int status =
            RunUntilThenTerminate(cwd, c.args, {"XDG_DATA_HOME=" + (root / "data").string()},
                                  [&] { return fs::exists(c.folder / "BugsReport.txt"); });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(fs::status(c.folder).permissions() & fs::perms::all, fs::perms::owner_all);
        ConfigStore stored;
        EXPECT_EQ(stored.LoadConfig(c.folder), ConfigStore::LoadResult::Loaded);
        for (const char* wav : {"0.wav", "1.wav", "2.wav"})
            EXPECT_TRUE(fs::exists(c.folder / "sound" / wav)) << wav;
    }
    EXPECT_FALSE(fs::exists(cwd / "config.ex"));
    EXPECT_FALSE(fs::exists(cwd / "BugsReport.txt"));
    fs::remove_all(root);
}

// A proxy value of the wrong form is one line of the error log; the program runs without a proxy.
TEST(Program, AWrongProxyValueIsOneErrorLineAndNoProxy) {
    const fs::path dir = MakeDir();
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const std::string expected =
        "Ошибка в settings.ini: network/proxy не вида http://хост:порт или socks5://хост:порт, "
        "прокси не используется\r\n"_w;
    const int status =
        RunUntilThenTerminate(dir, {"--set", "network/proxy=ftp://user:pw@host:21"}, {}, [&] {
            const std::string report = ReadFile(dir / "BugsReport.txt");
            return report.size() >= expected.size();
        });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string report = ReadFile(dir / "BugsReport.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_TRUE(report.size() >= expected.size() &&
                report.compare(report.size() - expected.size(), expected.size(), expected) == 0)
        << report;
    EXPECT_EQ(report.find("user"), std::string::npos);
    fs::remove_all(dir);
}

// A second start in the folder of a running program brings the first one's window forward and
// ends at once without touching config.ex; a program that crashed leaves no lock behind.
TEST(Program, OneProgramPerFolderAndACrashReleasesTheFolder) {
    const fs::path dir = MakeDir();
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const std::string before = ReadFile(dir / "config.ex");
    const auto stamp = fs::last_write_time(dir / "config.ex");
    // A wrong proxy writes the error log once the program is up.
    const std::vector<std::string> args = {"--set", "network/proxy=wrong"};
    const auto up = [&] { return fs::exists(dir / "BugsReport.txt"); };

    const pid_t first = Start(dir, args);
    ASSERT_TRUE(WaitFor(up));
    const std::string report = ReadFile(dir / "BugsReport.txt");
    const pid_t second = Start(dir, {}, {}, dir / "second.err");
    const std::optional<int> status = WaitForEnd(second, 20000);
    ASSERT_TRUE(status) << "the second program did not end by itself";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(ReadFile(dir / "second.err").find("already runs in"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "second.err").find("brought to the front"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "config.ex"), before);
    EXPECT_EQ(fs::last_write_time(dir / "config.ex"), stamp);
    EXPECT_EQ(ReadFile(dir / "BugsReport.txt"), report);
    EXPECT_FALSE(WaitForEnd(first, 0)) << "the first program ended";

    kill(first, SIGKILL);
    ASSERT_TRUE(WaitForEnd(first, 10000));
    fs::remove(dir / "BugsReport.txt");
    const int again = RunUntilThenTerminate(dir, args, {}, up);
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << again;
    fs::remove_all(dir);
}

// A second start in the moment the first has just taken the lock, before it listens, tries again
// and is answered all the same.
TEST(Program, ASecondStartWhileTheFirstIsStartingIsAnswered) {
    const fs::path dir = MakeDir();
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const pid_t first = Start(dir, {});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "varsel.lock"); }));
    const pid_t second = Start(dir, {}, {}, dir / "second.err");
    const std::optional<int> status = WaitForEnd(second, 20000);
    ASSERT_TRUE(status) << "the second program did not end by itself";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(ReadFile(dir / "second.err").find("its window was brought to the front"),
              std::string::npos)
        << ReadFile(dir / "second.err");
    const int end = Terminate(first);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
    fs::remove_all(dir);
}

// An unknown option ends the program at once with one line naming it; the toolkit's own options
// still start it.
TEST(Program, AnUnknownOptionEndsWithOneLineAndTheToolkitsOptionsStillRun) {
    const fs::path dir = MakeDir();
    const pid_t pid = Start(dir, {"-style", "Fusion", "--bogus"}, {}, dir / "err");
    const std::optional<int> status = WaitForEnd(pid, 20000);
    ASSERT_TRUE(status) << "the program ran";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    const std::string err = ReadFile(dir / "err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("'--bogus'"), std::string::npos) << err;
    EXPECT_NE(err.find("varsel --help"), std::string::npos) << err;
    fs::remove(dir / "err");
    EXPECT_TRUE(fs::is_empty(dir));

    const int ran = RunUntilThenTerminate(dir, {"-style", "Fusion", "-reverse", "--name", "v"}, {},
                                          [&] { return fs::exists(dir / "BugsReport.txt"); });
    EXPECT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << ran;
}

// The socket of the folder is in the user's runtime folder, and the program answers no other
// user there; another user's process that holds its name is neither sent a word nor believed,
// and the second start says so.
TEST(Program, ASocketOfAnotherUserIsNotBelieved) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can play another user";
    const fs::path dir = MakeDir();
    const fs::path runtime = dir / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string()};
    const pid_t first = Start(dir, {"--set", "network/proxy=wrong"}, env);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "BugsReport.txt"); }));
    const std::vector<fs::path> sockets = SocketsIn(runtime);
    ASSERT_EQ(sockets.size(), 1u) << "the folder's socket is not in the runtime folder";
    EXPECT_EQ(sockets[0].filename().string().rfind("varsel-lite-", 0), 0u) << sockets[0];

    // Opened to all, the first program still answers only its own user.
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(sockets[0], fs::perms::all);
    EXPECT_EQ(AnswerToAnotherUser(sockets[0]), "");
    fs::permissions(runtime, fs::perms::owner_all);

    fs::remove(sockets[0]);
    const Impostor impostor = ListenAsAnotherUser(sockets[0]);
    ASSERT_GT(impostor.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fs::symlink_status(sockets[0])); }));
    const pid_t second = Start(dir, {}, env, dir / "second.err");
    EXPECT_TRUE(WaitForText(dir / "second.err", "already runs in"));
    const std::string said = ReadFile(dir / "second.err");
    EXPECT_NE(said.find(kNotRaised), std::string::npos) << said;
    EXPECT_EQ(said.find("window was brought"), std::string::npos) << said;
    EXPECT_NE(said.find("user 65534"), std::string::npos) << said;
    kill(second, SIGKILL);  // it waits on its box
    WaitForEnd(second, 10000);
    kill(impostor.pid, SIGKILL);
    WaitForEnd(impostor.pid, 10000);
    char sent[64];
    EXPECT_EQ(::read(impostor.received, sent, sizeof sent), 0) << "the impostor was sent a word";
    ::close(impostor.received);

    EXPECT_FALSE(WaitForEnd(first, 0)) << "the first program ended";
    const int status = Terminate(first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(dir);
}

// Where the socket cannot be made, the program logs it; a second start then says it could not
// reach the first instead of claiming it did.
TEST(Program, ASocketThatCannotBeMadeIsLoggedAndASecondStartSaysSo) {
    const fs::path dir = MakeDir();
    const fs::path deep = dir / std::string(120, 'd');
    fs::create_directory(deep);
    fs::permissions(deep, fs::perms::owner_all);
    // Without a runtime folder, the user's own folder in the temporary folder.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const fs::path ours = dir / "tmp" / ("runtime-" + std::string(user->pw_name));
    fs::create_directories(ours);
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool rootOnly;
    } const cases[] = {
        {"the runtime folder's name is too long for a socket",
         {"XDG_RUNTIME_DIR=" + deep.string()},
         false},
        {"our folder for sockets is another user's",
         {"XDG_RUNTIME_DIR=", "TMPDIR=" + (dir / "tmp").string()},
         true},
    };
    if (::getuid() == 0) {
        EXPECT_EQ(::chown(ours.c_str(), 65534, 65534), 0);
    }
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    for (const Case& c : cases) {
        if (c.rootOnly && ::getuid() != 0)
            continue;
        SCOPED_TRACE(c.what);
        fs::remove(dir / "BugsReport.txt");
        // The last case's words must not be read as this one's before the new start opens it.
        fs::remove(dir / "second.err");
        const pid_t first = Start(dir, {}, c.env);
        EXPECT_TRUE(WaitForText(dir / "BugsReport.txt", "Ошибка сокета"_w));
        const pid_t second = Start(dir, {}, c.env, dir / "second.err");
        EXPECT_TRUE(WaitForText(dir / "second.err", "already runs in"));
        EXPECT_NE(ReadFile(dir / "second.err").find(kNotRaised), std::string::npos)
            << ReadFile(dir / "second.err");
        kill(second, SIGKILL);  // it waits on its box
        WaitForEnd(second, 10000);
        const int status = Terminate(first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    fs::remove_all(dir);
}

// A program killed during a store leaves the plain configuration (logins in clear) and the
// unfinished new file; the next start removes both and its socket's stale name, so a second
// start reaches it again.
TEST(Program, TheNextStartRemovesWhatAKilledProgramLeft) {
    const fs::path dir = MakeDir();
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));
    const std::vector<std::string> args = {"--set", "network/proxy=wrong"};
    const auto up = [&] { return fs::exists(dir / "BugsReport.txt"); };
    const pid_t first = Start(dir, args);
    ASSERT_TRUE(WaitFor(up));
    kill(first, SIGKILL);
    ASSERT_TRUE(WaitForEnd(first, 10000));
    fs::remove(dir / "BugsReport.txt");
    WriteFile(dir / "config.temp", "demo\r\nsecret\r\n");
    WriteFile(dir / "config.ex.new", "ZGVtbw0K");

    const pid_t again = Start(dir, args);
    ASSERT_TRUE(WaitFor(up));
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
    EXPECT_FALSE(fs::exists(dir / "config.ex.new"));
    const pid_t second = Start(dir, {}, {}, dir / "second.err");
    const std::optional<int> ended = WaitForEnd(second, 20000);
    if (!ended)
        kill(second, SIGKILL);
    EXPECT_NE(ReadFile(dir / "second.err").find("its window was brought to the front"),
              std::string::npos)
        << ReadFile(dir / "second.err");
    const int status = Terminate(again);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(dir);
}

// Two profiles run side by side, each in a private folder of its own under the default one's,
// made private too; a second start of a running profile ends at once, and a name that could
// climb out of the profiles' folder or pass for an option is refused before anything is made.
TEST(Program, ProfilesRunSideBySideEachInAFolderOfItsOwn) {
    const fs::path root = MakeDir();
    fs::create_directories(root / "cwd");
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (root / "data").string(),
                                          "XDG_RUNTIME_DIR=" + (root / "run").string()};
    const fs::path userData = root / "data" / "varsel-lite";
    const fs::path first = userData / "profiles" / "Первый";
    const fs::path second = userData / "profiles" / "second";
    // A wrong proxy writes the error log once the program is up.
    const pid_t one =
        Start(root / "cwd", {"--profile", "Первый", "--set", "network/proxy=wrong"}, env);
    const pid_t two =
        Start(root / "cwd", {"--profile=second", "--set", "network/proxy=wrong"}, env);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(first / "BugsReport.txt"); }));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(second / "BugsReport.txt"); }));
    for (const fs::path& p : {userData, userData / "profiles", first, second})
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
    for (const fs::path& p : {first, second})
        for (const char* file : {"varsel.lock", "sound/0.wav"})
            EXPECT_TRUE(fs::exists(p / file)) << p << " " << file;

    const pid_t again = Start(root / "cwd", {"--profile", "Первый"}, env, root / "again.err");
    const std::optional<int> ended = WaitForEnd(again, 20000);
    ASSERT_TRUE(ended) << "the second start of a running profile did not end by itself: "
                       << ReadFile(root / "again.err");
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
    EXPECT_NE(ReadFile(root / "again.err").find("brought to the front"), std::string::npos)
        << ReadFile(root / "again.err");

    for (const char* bad : {"../escape", "-reverse", ".."}) {
        SCOPED_TRACE(bad);
        const pid_t refused = Start(root / "cwd", {"--profile", bad}, env, root / "bad.err");
        const std::optional<int> status = WaitForEnd(refused, 20000);
        ASSERT_TRUE(status) << "the program ran";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
        EXPECT_NE(ReadFile(root / "bad.err").find("a profile name is"), std::string::npos)
            << ReadFile(root / "bad.err");
    }
    EXPECT_FALSE(fs::exists(userData / "escape"));

    for (const pid_t pid : {one, two}) {
        const int status = Terminate(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const fs::path& p : {first, second}) {
        ConfigStore stored;  // each stored its own
        EXPECT_EQ(stored.LoadConfig(p), ConfigStore::LoadResult::Loaded) << p;
    }
    EXPECT_TRUE(fs::is_empty(root / "cwd"));
    fs::remove_all(root);
}
