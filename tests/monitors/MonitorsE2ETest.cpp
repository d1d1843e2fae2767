// The acquaintances-online monitor with the real engine in the real main window against the
// emulator: a login starts the pass, the checks go to the capital five seconds apart (through the
// HTTP client), the online acquaintance fills the menu, and choosing it pastes the private tag
// into the game's chat field.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/ErrorLog.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "monitors/HpTimerPanel.h"
#include "monitors/OnlineMonitor.h"
#include "session/GameNav.h"
#include "support/EngineOf.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>

namespace {

// Evaluates `script` in the game page (the frameset) and returns the result as text.
QString Eval(Browser& browser, const QString& script) {
    QString out;
    bool done = false;
    EngineOf(browser).Page()->runJavaScript(script, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    WaitUntil([&] { return done; }, 10000);
    return out;
}

// The online checks the emulator received, oldest first.
std::vector<nlohmann::json> Checks(const GameSim& sim) {
    std::vector<nlohmann::json> out;
    for (const auto& r : sim.RequestsTo("/capitalcity/inf.pl"))
        if (Param(r, "short") == "1")
            out.push_back(r);
    return out;
}

// Runs the event loop for `ms` without polling anything.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of this process per wall time while the event loop runs undisturbed, in percent of
// one core.
double IdleCpuPercent(int ms) {
    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(ms);
    return 100.0 * (cpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
}

// Lines of the error log that tell of failed online checks.
std::size_t OnlineErrors(LiveShell& shell) {
    std::size_t n = 0;
    for (const std::string& line : shell.Ctx().errorLog.Lines())
        n += line.find("Ошибка связи (OnLine): "_w) != std::string::npos;
    return n;
}

void WriteConfig(const std::filesystem::path& dir, const std::map<std::size_t, std::string>& set) {
    std::vector<std::string> lines = DefaultConfigLines();
    for (const auto& [line, value] : set)
        lines[line] = value;
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));
}

}  // namespace

TEST(MonitorsE2E, ALoginFindsTheOnlineAcquaintanceAndItsTagIsPasted) {
    LiveShell shell(false);
    // Entry 2 is offline in the emulator's world, entry 5 online.
    WriteConfig(shell.Dir(), {{cfg::Contact(2), "Мирана"_w},
                              {cfg::Contact(5), "Тёмный Рыцарь"_w},
                              {cfg::kCheckOnline, "ok"}});
    shell.Start();
    EXPECT_EQ(shell.Form().findChild<Browser*>("WebOnC"), nullptr);  // no engine page of its own
    auto* monitor = shell.Form().findChild<OnlineMonitor*>();
    ASSERT_NE(monitor, nullptr);
    ClickLabel* onlineLabel = ToolbarLabel(shell.Form(), "XPLabel7");
    EXPECT_EQ(onlineLabel->text(), "Знакомых OnLine -");
    EXPECT_TRUE(Checks(shell.sim).empty());

    // A character of another city: the checks go to the capital all the same.
    ASSERT_TRUE(shell.LoginFromPanel("Лучник"_w, "luk"));
    EXPECT_EQ(shell.Ctx().nav.CityBaseUrl(), shell.sim.BaseUrl("angelscity"));
    QElapsedTimer clock;
    ASSERT_TRUE(WaitUntil([&] { return Checks(shell.sim).size() >= 1; }, 10000));
    clock.start();
    ASSERT_TRUE(WaitUntil([&] { return Checks(shell.sim).size() >= 2; }, 10000));
    const qint64 apart = clock.elapsed();
    EXPECT_GE(apart, 4000);
    EXPECT_LE(apart, 6500);
    const auto checks = Checks(shell.sim);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(Param(checks[0], "login"), "Мирана");
    EXPECT_EQ(Param(checks[1], "login"), "Тёмный Рыцарь");
    for (const auto& check : checks)
        EXPECT_EQ(Utf8(check["host"]), shell.sim.CityHost("capitalcity"));

    ASSERT_TRUE(WaitUntil([&] { return onlineLabel->text() == "Знакомых OnLine - 1"; }, 10000))
        << onlineLabel->text().toStdString();
    std::vector<QString> shown;
    for (int k = 0; k < 30; ++k)
        if (monitor->Item(k)->isVisible())
            shown.push_back(QString::number(k) + " " + monitor->Item(k)->text());
    EXPECT_EQ(shown, (std::vector<QString>{"5 Тёмный Рыцарь"}));
    // The pass is over after entry 29; nothing more is asked.
    ASSERT_TRUE(WaitUntil([&] { return !monitor->NextCheckTimer()->isActive(); }, 10000));
    EXPECT_EQ(Checks(shell.sim).size(), 2u);

    // Idle with both monitors running (the HP countdown ticking, the next pass armed), the
    // program's process, engine threads included, spends a small share of a core. (A focused
    // field's blinking caret alone costs the engine about that much, so this comes first.)
    auto* hp = shell.Form().PanelHost()->findChild<HpTimerPanel*>("XPPanel38");
    ASSERT_NE(hp, nullptr);
    hp->findChild<QPushButton*>("XPButton54")->click();
    ASSERT_TRUE(hp->HpClockTimer()->isActive());
    ASSERT_TRUE(monitor->OnlineCheckTimer()->isActive());
    RunFor(2000);  // the pages and the engine settle
    const double percent = IdleCpuPercent(10000);
    RecordProperty("idle_cpu_percent", QString::number(percent, 'f', 3).toStdString());
    std::printf("idle CPU with both monitors running: %.3f %% of a core\n", percent);
    EXPECT_LT(percent, 0.3);

    // The chat field of the game page has the focus; choosing the name pastes the tag there.
    Browser& gameView = shell.Form().Browsers().Get(BrowserRole::GameView);
    const QString field =
        QStringLiteral("frames['main'].document.querySelector('input[name=text]')");
    ASSERT_TRUE(WaitUntil(
        [&] { return Eval(gameView, field + QStringLiteral(" ? 'yes' : 'no'")) == "yes"; }, 10000));
    gameView.View()->setFocus();
    ASSERT_EQ(
        Eval(gameView, QStringLiteral("frames['main'].focus(); var i = ") + field +
                           QStringLiteral("; i.focus(); frames['main'].document.activeElement "
                                          "=== i ? 'yes' : 'no'")),
        "yes");
    monitor->Item(5)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "private [Тёмный Рыцарь] ");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Eval(gameView, field + QStringLiteral(".value")) == "private [Тёмный Рыцарь] ";
        },
        10000))
        << Eval(gameView, field + QStringLiteral(".value")).toStdString();
}

// An online answer that comes only after the next check went out is not credited to the entry
// checked next; its own check was given up, so it is left out of this pass.
TEST(MonitorsE2E, ALateAnswerIsNotCreditedToTheNextEntry) {
    LiveShell shell(false);
    WriteConfig(shell.Dir(), {{cfg::Contact(2), "Тёмный Рыцарь"_w},
                              {cfg::Contact(5), "Мирана"_w},
                              {cfg::kCheckOnline, "ok"}});
    shell.sim.Fault("/capitalcity/inf.pl?short=1&login=Тёмный Рыцарь*", 7000);
    shell.Start();
    auto* monitor = shell.Form().findChild<OnlineMonitor*>();
    ASSERT_NE(monitor, nullptr);
    ClickLabel* onlineLabel = ToolbarLabel(shell.Form(), "XPLabel7");

    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    ASSERT_TRUE(WaitUntil([&] { return Checks(shell.sim).size() >= 2; }, 15000));
    const auto checks = Checks(shell.sim);
    EXPECT_EQ(Utf8(checks[0]["fault"]), "delay");
    EXPECT_EQ(Param(checks[1], "login"), "Мирана");
    ASSERT_TRUE(WaitUntil([&] { return !monitor->NextCheckTimer()->isActive(); }, 10000));
    // The delayed answer is due 7 s after its check, so by now it has come or been given up.
    RunFor(3000);
    EXPECT_EQ(onlineLabel->text(), "Знакомых OnLine - 0");
    for (int k = 0; k < 30; ++k)
        EXPECT_FALSE(monitor->Item(k)->isVisible()) << k;
    EXPECT_EQ(OnlineErrors(shell), 1u);
}

// The game fails a check of an acquaintance seen online: it stays in the menu, and the pass
// writes one line to the error log.
TEST(MonitorsE2E, AFailedCheckKeepsTheAcquaintanceOnlineAndIsLogged) {
    LiveShell shell(false);
    WriteConfig(shell.Dir(), {{cfg::Contact(2), "Тёмный Рыцарь"_w}, {cfg::kCheckOnline, "ok"}});
    shell.Start();
    auto* monitor = shell.Form().findChild<OnlineMonitor*>();
    ASSERT_NE(monitor, nullptr);
    ClickLabel* onlineLabel = ToolbarLabel(shell.Form(), "XPLabel7");
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    ASSERT_TRUE(WaitUntil([&] { return onlineLabel->text() == "Знакомых OnLine - 1"; }, 15000));
    EXPECT_EQ(OnlineErrors(shell), 0u);

    for (const int status : {500, 0}) {
        shell.sim.Reset();
        if (status)
            shell.sim.Fault("/capitalcity/inf.pl?short=1&login=Тёмный Рыцарь*", 0, status);
        else
            shell.sim.Fault("/capitalcity/inf.pl?short=1&login=Тёмный Рыцарь*", 0, 0, true);
        monitor->RefreshOnlineList();
        ASSERT_TRUE(WaitUntil([&] { return Checks(shell.sim).size() == 1; }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return !monitor->CheckTimeout()->isActive(); }, 15000));
        EXPECT_EQ(onlineLabel->text(), "Знакомых OnLine - 1") << status;
        EXPECT_TRUE(monitor->Item(2)->isVisible()) << status;
    }
    EXPECT_EQ(OnlineErrors(shell), 2u);
}
