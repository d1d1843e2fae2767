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
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int IntArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// user + system clock ticks of `pid` and its parent's pid; false when it is gone.
bool Ticks(int pid, long long& ticks, int& parent) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field)
        f.push_back(field);
    if (f.size() < 13)
        return false;
    parent = std::atoi(f[1].c_str());
    ticks = std::atoll(f[11].c_str()) + std::atoll(f[12].c_str());
    return true;
}

// CPU ticks of this process and every process below it but the emulator.
long long TreeTicks() {
    std::map<int, std::vector<int>> children;
    std::map<int, long long> ticks;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        long long t = 0;
        int parent = 0;
        if (!Ticks(pid, t, parent))
            continue;
        if (ReadFile("/proc/" + name + "/comm").rfind("gamesim", 0) == 0)
            continue;
        children[parent].push_back(pid);
        ticks[pid] = t;
    }
    long long sum = 0;
    std::vector<int> todo{getpid()};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        sum += ticks[pid];
        for (int c : children[pid])
            todo.push_back(c);
    }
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
    const long long before = TreeTicks();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds * 1000);
    const double cpu = double(TreeTicks() - before) / double(sysconf(_SC_CLK_TCK));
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
