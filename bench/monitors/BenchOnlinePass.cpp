// CPU the program spends in the minute that holds an online-monitor pass: the real main window
// against the emulator, logged in, the HP timer running, the monitor on with N acquaintances.
//   xvfb-run bin/bench_online_pass [--contacts N] [--seconds S] [--rounds R]
// Prints, per round, the CPU time of this process and its engine processes (the emulator left
// out) over the S seconds (default 60) from the login that starts the pass, in percent of one
// core, then the median.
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

double OneRound(int contacts, int seconds) {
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
    const double before = TreeCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds * 1000);
    const double cpu = TreeCpuSeconds() - before;
    return 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int contacts = IntArg(argc, argv, "--contacts", 3);
    const int seconds = IntArg(argc, argv, "--seconds", 60);
    const int rounds = IntArg(argc, argv, "--rounds", 1);
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    std::vector<double> runs;
    for (int r = 0; r < rounds; ++r) {
        runs.push_back(OneRound(contacts, seconds));
        std::printf("round %d: %.3f %% of a core\n", r + 1, runs.back());
        std::fflush(stdout);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%d contacts, %d s from the login: median %.3f %% of a core\n", contacts, seconds,
                runs[runs.size() / 2]);
    return 0;
}
