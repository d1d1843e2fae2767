// F1 held in the real main window against the emulator, as a player holds it: the fight
// applications posted per second while the key is held, the posts that still arrive after it is
// released (the goal: none after the one on its way) and the CPU of the program with its engine
// processes. A plain program, not run by CTest (it needs a display):
//   xvfb-run -a bin/bench_fight_applications [--hold SECONDS] [--after SECONDS]
#include "app/BrowserPool.h"
#include "app/HotkeyTimer.h"
#include "browser/Browser.h"
#include "browser/WebEngineBrowser.h"
#include "support/LiveShell.h"
#include "support/ProcessCpu.h"
#include "support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Arg(int argc, char** argv, const char* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atof(argv[i + 1]);
    return fallback;
}

// CPU seconds used so far by this process and every process below it (the engine's), with what
// their ended children used.
double TreeCpuSeconds() {
    const auto procs = ReadProcessCpu();
    double total = 0;
    for (const auto& [pid, p] : procs)
        if (IsOrIsBelow(procs, pid, getpid()))
            total += p.seconds + p.endedChildren;
    return total;
}

std::size_t Posts(const GameSim& sim) {
    return sim.RequestsTo("/capitalcity/zayavka.pl").size();
}

}  // namespace

int main(int argc, char** argv) {
    const double holdSeconds = Arg(argc, argv, "--hold", 5);
    const double afterSeconds = Arg(argc, argv, "--after", 10);
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    LiveShell shell;
    if (!shell.LoginFromPanel("demo", "demo")) {
        std::fprintf(stderr, "bench_fight_applications: the login did not reach the frameset\n");
        return 1;
    }
    shell.Form().Hotkeys().SetEnabled(true);
    QWidget* page = shell.Form().Browsers().Get(BrowserRole::GameView).View();
    shell.Form().activateWindow();
    if (!QTest::qWaitForWindowActive(&shell.Form()))
        std::fprintf(stderr, "bench_fight_applications: the window is not active\n");
    page->setFocus();
    WaitUntil([&] { return QApplication::focusWidget() != nullptr; });
    QWidget* focus = QApplication::focusWidget();
    QTest::qWait(500);
    shell.sim.Reset();

    QElapsedTimer clock;
    const double cpu0 = TreeCpuSeconds();
    clock.start();
    QTest::keyPress(focus, Qt::Key_F1);
    QTest::qWait(int(holdSeconds * 1000));
    QTest::keyRelease(focus, Qt::Key_F1);
    const double held = double(clock.elapsed()) / 1000;
    const std::size_t atRelease = Posts(shell.sim);
    const double cpu1 = TreeCpuSeconds();

    clock.restart();
    QTest::qWait(1000);
    const std::size_t firstSecond = Posts(shell.sim) - atRelease;
    QTest::qWait(int(std::max(afterSeconds - 1, 0.0) * 1000));
    const double after = double(clock.elapsed()) / 1000;
    const std::size_t afterRelease = Posts(shell.sim) - atRelease;
    const double cpu2 = TreeCpuSeconds();

    std::printf("held F1 %.1f s: %zu posts, %.1f posts/s, CPU %.0f %% of one core\n", held,
                atRelease, double(atRelease) / held, 100 * (cpu1 - cpu0) / held);
    std::printf(
        "after release %.1f s: %zu posts (%zu in the first second, %zu later), "
        "CPU %.0f %% of one core\n",
        after, afterRelease, firstSecond, afterRelease - firstSecond, 100 * (cpu2 - cpu1) / after);
    return afterRelease - firstSecond == 0 && firstSecond <= 1 ? 0 : 1;
}
