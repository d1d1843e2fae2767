// CPU the program spends in a minute that holds an online-monitor pass: the real main window
// against the emulator, logged in, the HP timer running, the monitor on with N acquaintances.
//   xvfb-run bin/bench_online_pass [--contacts N] [--seconds S] [--settle T] [--rounds R]
// Prints, per round, the CPU time of this process and its engine processes (the emulator left
// out) over S seconds (default 60), in percent of one core, and the checks that went out in
// them; then the median. The pass starts at the login, its checks 5 s apart; the seconds counted
// begin T seconds (default 15) after the login, once the game's own pages have loaded, so they
// hold the pass and not the login. With 29 acquaintances the pass lasts 145 s, so a minute from
// 15 s holds 12 checks, as many as any minute can. --settle 0 counts from the login.
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "browser/WebEngineBrowser.h"
#include "common/Cp1251.h"
#include "monitors/HpTimerPanel.h"
#include "support/LiveShell.h"
#include "support/ProcessCpu.h"
#include "support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int IntArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

// CPU seconds of this process and every process below it but the emulator.
double TreeCpuSeconds() {
    const auto procs = ReadProcessCpu();
    double sum = 0;
    for (const auto& [pid, p] : procs)
        if (p.name.rfind("gamesim", 0) != 0 && IsOrIsBelow(procs, pid, getpid()))
            sum += p.seconds;
    return sum;
}

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Round {
    double percent;      // of one core
    std::size_t checks;  // online checks sent in the seconds counted
};

Round OneRound(int contacts, int seconds, int settle) {
    LiveShell shell(false);
    std::vector<std::string> lines = DefaultConfigLines();
    for (int k = 1; k <= contacts && k <= 29; ++k)
        lines[cfg::Contact(k)] = k == 5 ? "Тёмный Рыцарь"_w : "Знакомый"_w + std::to_string(k);
    lines[cfg::kCheckOnline] = contacts > 0 ? "ok" : "no";
    std::ofstream(shell.Dir() / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));
    shell.Start();
    RunFor(3000);  // the window and the engine settle
    if (!shell.LoginFromPanel("demo", "demo")) {
        std::fprintf(stderr, "bench_online_pass: the login did not complete\n");
        std::exit(1);
    }
    auto* hp = shell.Form().PanelHost()->findChild<HpTimerPanel*>("XPPanel38");
    if (hp)
        hp->findChild<QPushButton*>("XPButton54")->click();
    RunFor(settle * 1000);
    const std::size_t checksBefore = shell.sim.RequestsTo("/capitalcity/inf.pl").size();
    const double before = TreeCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds * 1000);
    const double cpu = TreeCpuSeconds() - before;
    return {100.0 * cpu / (double(wall.elapsed()) / 1000.0),
            shell.sim.RequestsTo("/capitalcity/inf.pl").size() - checksBefore};
}

}  // namespace

int main(int argc, char** argv) {
    const int contacts = IntArg(argc, argv, "--contacts", 3);
    const int seconds = IntArg(argc, argv, "--seconds", 60);
    const int rounds = IntArg(argc, argv, "--rounds", 1);
    const int settle = std::max(0, IntArg(argc, argv, "--settle", 15));
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    std::vector<double> runs;
    for (int r = 0; r < rounds; ++r) {
        const Round round = OneRound(contacts, seconds, settle);
        runs.push_back(round.percent);
        std::printf("round %d: %.3f %% of a core, %zu checks\n", r + 1, round.percent,
                    round.checks);
        std::fflush(stdout);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%d contacts, %d s from %d s after the login: median %.3f %% of a core\n", contacts,
                seconds, settle, runs[runs.size() / 2]);
    return 0;
}
