// The CPU of the program while it is logged in and idle, its chat frame loading again every few
// seconds (the emulator's top.rld period) and the chat archive on or off: the program's own
// process (with the engine's browser side) and the engine's page processes, as a share of one
// core. A plain program, not run by CTest (it needs a display):
//   xvfb-run -a bin/bench_chat_idle [--seconds S] [--period MS] [--archive on|off] [--talk]
// With --talk a character says a new line every period, so every chat page brings one.
#include "app/ProgramSettings.h"
#include "browser/WebEngineBrowser.h"
#include "chat/ChatArchiveKeeper.h"
#include "support/LiveShell.h"
#include "support/ProcessCpu.h"
#include "support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

struct Cpu {
    double self = 0;    // this process
    double engine = 0;  // the engine's processes below it (the emulator not counted)
};

// CPU seconds (utime + stime) as the kernel counts them in /proc.
Cpu Measure() {
    const auto procs = ReadProcessCpu();
    const long self = getpid();
    Cpu cpu;
    for (const auto& [pid, p] : procs) {
        if (pid == self)
            cpu.self = p.seconds;
        else if (p.name.rfind("gamesim", 0) != 0 && IsOrIsBelow(procs, pid, self))
            cpu.engine += p.seconds;
    }
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = std::atof(Arg(argc, argv, "--seconds", "60"));
    const int period = std::atoi(Arg(argc, argv, "--period", "3000"));
    const bool archiveOn = std::strcmp(Arg(argc, argv, "--archive", "on"), "off") != 0;
    bool talk = false;
    for (int i = 1; i < argc; ++i)
        talk = talk || std::strcmp(argv[i], "--talk") == 0;
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    GameSim::Options options;
    options.chatRefreshMs = period;
    LiveShell shell(
        true, [archiveOn](ProgramSettings& s) { s.chatArchive = archiveOn; }, -1, options);
    if (!shell.LoginFromPanel("demo", "demo")) {
        std::fprintf(stderr, "bench_chat_idle: the login did not reach the frameset\n");
        return 1;
    }
    // The room's chat holds a few dozen lines, as a quiet evening's would.
    for (int k = 0; k < 40; ++k)
        shell.sim.Say(k % 2 ? "Лесная Ведьма" : "Гоблин", "строка " + std::to_string(k));
    QTest::qWait(3 * period + 2000);  // the pages of the login and the new lines are in
    auto served = [&] {
        std::size_t n = 0;
        for (const auto& r : shell.sim.RequestsTo("/capitalcity/ch.pl"))
            n += r["query"].get<std::string>().rfind("show=", 0) == 0;
        return n;
    };
    const std::size_t pages0 = served();
    const auto* keeper = shell.Form().findChild<ChatArchiveKeeper*>("ChatArchiveKeeper");
    const double reading0 = keeper ? keeper->ReadingSeconds() : 0;
    const Cpu c0 = Measure();
    QTimer talker;
    int said = 0;
    QObject::connect(&talker, &QTimer::timeout,
                     [&] { shell.sim.Say("Гоблин", "ещё строка " + std::to_string(++said)); });
    if (talk && period > 0)
        talker.start(period);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(int(seconds * 1000));
    const double wall = double(clock.elapsed()) / 1000;
    talker.stop();
    const Cpu c1 = Measure();
    const std::size_t pages = served() - pages0;
    const double reading = keeper ? keeper->ReadingSeconds() - reading0 : 0;
    const std::size_t lines =
        keeper && keeper->Archive() ? keeper->Archive()->Search("demo", {}).size() : 0;
    std::printf("archive %s, chat frame every %d ms: %zu chat pages in %.1f s, %zu lines kept\n",
                archiveOn ? "on" : "off", period, pages, wall, lines);
    std::printf("  program process: %.3f s CPU = %.2f %% of a core\n", c1.self - c0.self,
                100 * (c1.self - c0.self) / wall);
    std::printf("  of it reading and storing the chat pages: %.4f s CPU = %.4f %% of a core\n",
                reading, 100 * reading / wall);
    std::printf("  engine page processes: %.3f s CPU = %.2f %% of a core\n", c1.engine - c0.engine,
                100 * (c1.engine - c0.engine) / wall);
    return 0;
}
