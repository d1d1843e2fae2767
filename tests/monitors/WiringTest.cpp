// The monitors inside the real main window with every feature wired (fake browsers): the toolbar
// labels, the start-up restore in its place, the login and the setting starting the online check.
#include "app/ClickLabel.h"
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/MainWindow.h"
#include "app/ProgramSettingsFile.h"
#include "app/SettingsPanel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "monitors/HpTimerPanel.h"
#include "monitors/OnlineMonitor.h"
#include "program/Composition.h"
#include "session/LoginPanel.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the whole window on a prepared directory. The constructor writes config.ex there, builds
// and starts the window, then looks up the two monitor objects, so a test body begins where the
// start-up restore has ended.
struct Program {
    Program(const fs::path& dir, const std::map<std::size_t, std::string>& changes) : dir(dir) {
        std::vector<std::string> lines = DefaultConfigLines();
        lines[cfg::Contact(2)] = "Strelok";
        lines[cfg::Contact(5)] = "Лучник"_w;
        // Applied last, so a test's own lines win over the defaults and over the two contacts
        // above.
        for (const auto& [line, value] : changes)
            lines[line] = value;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the window is built.
        std::ofstream(dir / "config.ex", std::ios::binary)
            << config_base64::Pack(ConfigStore::JoinPlain(lines));
        form = std::make_unique<MainWindow>(FakeShellServices(dir, dialogs));
        WireFeatures(*form);
        form->Start();
        // findChild gives null when nothing matches, which is why the first test asserts both
        // pointers before it uses them.
        hp = form->PanelHost()->findChild<HpTimerPanel*>("XPPanel38");
        online = form->findChild<OnlineMonitor*>();
    }
    QString Hp(const char* name) const { return hp->findChild<QLabel*>(name)->text(); }
    std::vector<std::string> Checks() const {
        std::vector<std::string> urls;
        // The cast is unchecked and relies on FakeShellServices having put a FakeHttp behind the
        // context. Other requests in the log are skipped, so the count covers contact checks
        // alone.
        for (const std::string& url : static_cast<FakeHttp&>(form->Context().http).requested)
            if (url.find("inf.pl?short=1&") != std::string::npos)
                urls.push_back(url);
        return urls;
    }
    // A BugsReport.txt that does not exist reads as empty text, because a stream that failed to
    // open yields no bytes. An empty result therefore means that nothing was reported.
    std::string BugsReport() const {
        std::ifstream in(dir / "BugsReport.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    // The window's services are built from this object, so it is declared before form and
    // destroyed after it.
    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    // Not owned here: both objects sit in the window's Qt object tree and are deleted with it.
    HpTimerPanel* hp = nullptr;
    OnlineMonitor* online = nullptr;
};

}  // namespace

TEST(WireMonitors, StartUpToolbarLoginAndSetting) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), {{cfg::kHpCurrent, "50"},
                                         {cfg::kHpMaximum, "101"},
                                         {cfg::kHpAlarm, "33%"},
                                         {cfg::kAlarmSound, "no"},
                                         {cfg::kAlarmMessage, "ok"},
                                         {cfg::kCheckOnline, "ok"}});
    ASSERT_NE(p.hp, nullptr);
    ASSERT_NE(p.online, nullptr);
    EXPECT_EQ(p.Hp("XPLabel23"), "50");
    EXPECT_EQ(p.Hp("XPLabel26"), "101");
    // The two texts are joined before the comparison, which fixes the digits in sequence but not
    // where one label ends and the other begins.
    EXPECT_EQ(p.Hp("XPLabel25") + p.Hp("XPLabel28"), "1506");
    EXPECT_TRUE(p.hp->findChild<QRadioButton*>("RB33")->isChecked());
    // Message is on and sound is off in the config, so the two boxes must differ; settings wired
    // to each other's box would show here.
    EXPECT_TRUE(p.hp->findChild<QCheckBox*>("Syste")->isChecked());
    EXPECT_FALSE(p.hp->findChild<QCheckBox*>("SoundMess")->isChecked());
    EXPECT_EQ(p.BugsReport(), "");

    // A child widget of a hidden window is not visible either, so without this call the visibility
    // checks below could not tell an open panel from a closed one.
    p.form->show();
    EXPECT_FALSE(p.hp->isVisible());
    QTest::mouseClick(ToolbarLabel(*p.form, "LabelTimer"), Qt::LeftButton);
    EXPECT_TRUE(p.hp->isVisible());
    QTest::mouseClick(ToolbarLabel(*p.form, "LabelTimer"), Qt::LeftButton);
    EXPECT_FALSE(p.hp->isVisible());

    // The restored setting checked XPCheckBox1 before any login: nothing was checked.
    ClickLabel* onlineLabel = ToolbarLabel(*p.form, "XPLabel7");
    EXPECT_EQ(onlineLabel->text(), "Знакомых OnLine -");
    EXPECT_TRUE(p.Checks().empty());
    // The setting alone is not enough: the timer stays idle until there is a login as well.
    EXPECT_FALSE(p.online->OnlineCheckTimer()->isActive());

    // A login starts the pass: entry 2 at once, to the capital city.
    auto* loginPanel = p.form->findChild<LoginPanel*>();
    ASSERT_NE(loginPanel, nullptr);
    loginPanel->EnterGame("demo", "secret");
    auto checks = p.Checks();
    // Two contacts are configured, 2 and 5, yet one request has gone out. The next one is left to
    // NextCheckTimer, which is expected to be running.
    ASSERT_EQ(checks.size(), 1u);
    const std::string capital = p.form->Context().settings.cities.Capital();
    // Finding the text at position 0 makes this a prefix test; whatever follows the last ampersand
    // is left open.
    EXPECT_EQ(checks[0].rfind(capital + "inf.pl?short=1&login=Strelok&", 0), 0u) << checks[0];
    EXPECT_TRUE(p.online->NextCheckTimer()->isActive());
    EXPECT_TRUE(p.online->OnlineCheckTimer()->isActive());

    // The setting switched off after the login: the passes stop.
    p.form->Settings()->CheckOnlineCheck()->setChecked(false);
    EXPECT_FALSE(p.online->OnlineCheckTimer()->isActive());
    // The label now ends in a zero, unlike at start-up, when no pass had run and it ended in the
    // dash.
    EXPECT_EQ(onlineLabel->text(), "Знакомых OnLine - 0");
    p.form->Settings()->CheckOnlineCheck()->setChecked(true);
    EXPECT_TRUE(p.online->OnlineCheckTimer()->isActive());
    // The log covers the whole run: one request from the login and one more once the setting is on
    // again.
    EXPECT_EQ(p.Checks().size(), 2u);
}

TEST(WireMonitors, AMaximumThatIsNotANumberEndsTheRestoreThere) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), {{cfg::kHpCurrent, "50"},
                                         {cfg::kHpMaximum, "сто"_w},
                                         {cfg::kHpAlarm, "70"},
                                         {cfg::kAlarmSound, "ok"},
                                         {cfg::kAlarmMessage, "ok"}});
    // The outputs come before the maximum; the start HP and the mode are not restored.
    EXPECT_TRUE(p.hp->findChild<QCheckBox*>("SoundMess")->isChecked());
    EXPECT_TRUE(p.hp->findChild<QCheckBox*>("Syste")->isChecked());
    EXPECT_NE(p.Hp("XPLabel23"), "50");
    EXPECT_FALSE(p.hp->findChild<QRadioButton*>("RBHP")->isChecked());
    EXPECT_FALSE(p.hp->findChild<QLineEdit*>("XPEdit1")->isEnabled());
    const std::string report = p.BugsReport();
    EXPECT_NE(report.find("Ошибка в файле config.ex"_w), std::string::npos) << report;
    // The second search starts one character after the first match, so the file name must occur
    // just once. It depends on the check above: with no match at all, this line would pass too.
    EXPECT_EQ(report.find("config.ex", report.find("config.ex") + 1), std::string::npos);

    // Nothing else goes wrong later: a run starts and steps.
    auto* start = p.hp->findChild<QPushButton*>("XPButton54");
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), "Stop");
    // The config line held a word that is no number; after the start it must hold the digits of
    // the model's maximum.
    EXPECT_EQ(p.form->Context().config.Read(cfg::kHpMaximum).bytes(),
              std::to_string(p.hp->Model().MaxHp()));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), "Start");
}

TEST(WireMonitors, TheAlarmNotificationSetting) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // The directory has no settings.ini yet, so this is the built-in default.
    EXPECT_TRUE(LoadProgramSettings(dir, {}).alarmNotify);
    // Several words switch the notification off, in any case as far as "No" shows; an unknown word
    // such as "maybe" leaves it on.
    const std::pair<const char*, bool> cases[] = {{"false", false}, {"off", false}, {"0", false},
                                                  {"No", false},    {"true", true}, {"on", true},
                                                  {"maybe", true},  {"", true}};
    for (const auto& [value, expected] : cases) {
        // Opening the stream truncates the file, so each round sees its own value and nothing from
        // the round before.
        std::ofstream(dir / "settings.ini") << "[alarm]\nnotify=" << value << "\n";
        EXPECT_EQ(LoadProgramSettings(dir, {}).alarmNotify, expected) << value;
    }
    std::ofstream(dir / "settings.ini") << "[alarm]\nnotify=true\n";
    // The file says true and the argument says off, so a false result shows that the argument
    // wins.
    EXPECT_FALSE(
        LoadProgramSettings(dir, {QStringLiteral("--set"), QStringLiteral("alarm/notify=off")})
            .alarmNotify);
}
