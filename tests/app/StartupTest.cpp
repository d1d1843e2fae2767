/*
 * Runs the real MainWindow from start to close in a temporary directory, with fake shell services
 * and recorded dialogs. A typical test writes a packed config.ex, builds a Program, registers its
 * hooks, calls Start, and then checks widgets, dialogs and BugsReport.txt. Hooks have to be
 * registered before Start, because Start is what runs them. Tests of closing go on to FormClose
 * and check the files left on disk. The Shell tests cover the tray, the toolbar captions and the
 * kept window geometry.
 */
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "app/ProgramSettingsFile.h"
#include "app/SettingsPanel.h"
#include "app/StartupSnapshot.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include "support/Files.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include "app/ClickLabel.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Writes config.ex in its stored form: the lines are joined into one text and then packed, so
// Start has to unpack and split them as it would a real file.
void WriteConfig(const fs::path& dir, const std::vector<std::string>& lines) {
    // Binary mode keeps the packed bytes free of newline translation. The stream is a temporary,
    // so the file is flushed and closed when the statement ends, before a program can read it.
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));
}

// A main window together with the dialogs it reports to. The constructor builds the window but
// does not start it, which leaves room to register hooks first.
struct Program {
    explicit Program(const fs::path& dir, std::string engineVersion = "102.0.5005.177",
                     int built = 102) {
        ShellServices s = FakeShellServices(dir, dialogs);
        s.engineVersion = std::move(engineVersion);
        s.builtEngineMajor = built;
        form = std::make_unique<MainWindow>(std::move(s));
    }
    // Declared before the window, so it is destroyed after it: the window's services report to
    // this object for as long as the window lives.
    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> form;
};

}  // namespace

TEST(Startup, ALineThatIsNotANumberEndsTheRestoreThere) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    std::vector<std::string> lines = DefaultConfigLines();
    for (int n : {62, 63, 64, 66, 68, 76})
        lines[std::size_t(n)] = "ok";
    lines[67] = "2";
    lines[70] = "abc";
    WriteConfig(dir, lines);

    Program p(dir);
    bool spinRestored = false, popOnHidden = false;
    p.form->OnRestore(cfg::kRepeatMinutes, [&](const StartupSnapshot&) { spinRestored = true; });
    p.form->OnRestore(StartupSnapshot::kEnd, [&](const StartupSnapshot&) { popOnHidden = true; });
    p.form->Start();

    SettingsPanel* s = p.form->Settings();
    EXPECT_TRUE(s->ClearLoginsCheck()->isChecked());
    EXPECT_TRUE(s->DontUseW2Check()->isChecked());
    EXPECT_TRUE(s->CheckOnlineCheck()->isChecked());
    EXPECT_TRUE(s->UseEscForW2Check()->isChecked());
    EXPECT_TRUE(s->AnalyzerButton(2)->isChecked());
    EXPECT_TRUE(s->HideToTrayCheck()->isChecked());
    EXPECT_TRUE(s->GameClockCheck()->isChecked());
    EXPECT_TRUE(p.form->Hotkeys().IsEnabled());  // restoring Check3 starts TimerEsc
    EXPECT_FALSE(spinRestored);
    EXPECT_FALSE(popOnHidden);
    const std::string report = ReadFile(dir / "BugsReport.txt");
    // One newline means one entry: the restore stops at the first bad line and reports once.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    EXPECT_NE(report.find("Ошибка в файле config.ex\r\n"_w), std::string::npos);
    EXPECT_TRUE(p.dialogs.shown.empty());
}

// What one feature throws at start-up is one line of the error log; the steps after it, of the
// same phase and of the later ones, still run, the restores in the order of their first lines.
TEST(Startup, AFeatureThatThrowsStopsNoOtherFeaturesStartUp) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    std::vector<std::string> lines = DefaultConfigLines();
    lines[cfg::kUseEscForW2] = "ok";
    WriteConfig(dir, lines);
    Program p(dir);
    std::vector<std::string> ran;
    // Makes a hook that notes its name when it runs. The name is captured by value, because the
    // hook runs long after this call has returned; the list is captured by reference so that the
    // test sees the entries.
    const auto record = [&ran](std::string name) {
        return [&ran, name](const StartupSnapshot&) { ran.push_back(name); };
    };
    p.form->OnStartup(StartupPhase::BeforeLoad, [] { throw std::runtime_error("start values"); });
    p.form->OnStartup(StartupPhase::BeforeLoad, [&] { ran.push_back("before load"); });
    p.form->OnStartup(StartupPhase::AfterLoad, [] { throw std::runtime_error("menus"); });
    p.form->OnStartup(StartupPhase::AfterLoad, [&] { ran.push_back("after load"); });
    // Registered out of order on purpose: end, minutes, alarm, maximum. The restore sorts them by
    // its own line order, which puts the alarm outputs first, then the maximum, the minutes and
    // the end.
    p.form->OnRestore(StartupSnapshot::kEnd, record("end"));
    p.form->OnRestore(cfg::kRepeatMinutes, record("minutes"));
    p.form->OnRestore(cfg::kAlarmSound,
                      [](const StartupSnapshot&) { throw std::runtime_error("alarm"); });
    // On the same line as the hook that throws, and registered after it, so it shows that an
    // exception costs only the hook that threw it.
    p.form->OnRestore(cfg::kAlarmSound, record("alarm outputs"));
    p.form->OnRestore(cfg::kHpMaximum, record("maximum"));
    p.form->Start();

    EXPECT_EQ(ran, (std::vector<std::string>{"before load", "after load", "alarm outputs",
                                             "maximum", "minutes", "end"}));
    EXPECT_TRUE(p.form->Settings()->UseEscForW2Check()->isChecked());
    EXPECT_TRUE(p.form->Hotkeys().IsEnabled());
    EXPECT_TRUE(p.form->StartupDone());
    std::istringstream report(ReadFile(dir / "BugsReport.txt"));
    std::vector<std::string> logged;
    for (std::string line; std::getline(report, line);)
        logged.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(logged, (std::vector<std::string>{"Ошибка при запуске: start values\r"_w,
                                                "Ошибка при запуске: menus\r"_w,
                                                "Ошибка при запуске: alarm\r"_w}));
    EXPECT_TRUE(p.dialogs.shown.empty());
}

TEST(Startup, MissingConfigWarnsOnceAndRunsOnTheDefaults) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // No config.ex was written, so the directory is empty and this counts as a first start.
    Program p(dir);
    bool popOnHidden = false;
    p.form->OnRestore(StartupSnapshot::kEnd, [&](const StartupSnapshot&) { popOnHidden = true; });
    p.form->Start();
    ASSERT_EQ(p.dialogs.shown.size(), 1u);
    EXPECT_EQ(p.dialogs.shown[0].kind, RecordingDialogs::Shown::Warning);
    EXPECT_EQ(p.dialogs.shown[0].text,
              "I/O - config.ex\nФайл настроек config.ex не найден, используются настройки по "
              "умолчанию."_w);
    const std::string report = ReadFile(dir / "BugsReport.txt");
    // Compares from the first blank onward, leaving out the part that changes. The log holds the
    // bare message, while the dialog adds the sentence about the defaults.
    EXPECT_EQ(report.substr(report.find(' ')), " I/O - config.ex\r\n");
    EXPECT_TRUE(popOnHidden);  // the defaults hold numbers where numbers belong
    EXPECT_FALSE(p.form->Hotkeys().IsEnabled());
}

// Only a missing file is a first start; a config.ex that cannot be read keeps the bare warning.
TEST(Startup, AnUnreadableConfigKeepsTheBareWarning) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // A directory under this name exists but cannot be read as a file, which separates an
    // unreadable config.ex from a missing one.
    fs::create_directory(dir / "config.ex");
    Program p(dir);
    p.form->Start();
    ASSERT_EQ(p.dialogs.shown.size(), 1u);
    EXPECT_EQ(p.dialogs.shown[0].text, "I/O - config.ex");
}

// The caption shows the first three characters of the version, so "90.0.4430.228" gives "90." with
// its dot. The version is accepted when its major number is not below the built one: 102 and 108
// pass against 102, while 90 and an empty text do not.
TEST(Startup, EngineVersionDecidesIeVersionOk) {
    struct Case {
        std::string version;
        int built;
        const char* caption;
        bool ok;
    } cases[] = {
        {"102.0.5005.177", 102, "System: IE version - 102", true},
        {"108.0.5359.94", 102, "System: IE version - 108", true},
        {"90.0.4430.228", 102, "System: IE version - 90.", false},
        {"", 102, "System: IE version - ", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        WriteConfig(tmp.path().toStdString(), DefaultConfigLines());
        Program p(tmp.path().toStdString(), c.version, c.built);
        p.form->Start();
        EXPECT_EQ(p.form->Settings()->SystemBox()->title(), QString::fromUtf8(c.caption))
            << c.version;
        EXPECT_EQ(p.form->IeVersionOk(), c.ok) << c.version;
        // A version that is too old shows up in the flag and the caption only, and nothing is
        // logged.
        EXPECT_FALSE(fs::exists(fs::path(tmp.path().toStdString()) / "BugsReport.txt"));
    }
}

TEST(Startup, ClosingWithCheck1EmptiesTheSavedLogins) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    std::vector<std::string> lines = DefaultConfigLines();
    for (std::size_t n = 0; n <= 9; ++n)
        lines[n] = "slot" + std::to_string(n);
    lines[15] = "friend";
    lines[62] = "ok";
    WriteConfig(dir, lines);
    {
        Program p(dir);
        p.form->Start();
        p.form->FormClose();
        p.form->FormClose();  // a second close stores nothing more
    }
    ConfigStore stored;
    stored.LoadConfig(dir);
    for (std::size_t n = 0; n <= 9; ++n)
        EXPECT_EQ(stored.Read(n).bytes(), "") << n;
    EXPECT_EQ(stored.Read(15).bytes(), "friend");
    // The temporary file must be gone after a close that succeeded.
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
}

// The cause of the close decides how a failed store is reported. A window close shows the error to
// the user and exits with 0; a request shows no box and reports through the exit status instead.
// Both write to the log.
TEST(Startup, AFailedStoreAtCloseIsLoggedAndOnlyTheWindowsCloseShowsIt) {
    struct Case {
        MainWindow::CloseCause cause;
        bool shown;
        int status;
    } const cases[] = {{MainWindow::CloseCause::Window, true, 0},
                       {MainWindow::CloseCause::Request, false, MainWindow::kStoreFailedStatus}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown ? "window" : "signal");
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        WriteConfig(dir, DefaultConfigLines());
        // Kept for the comparison after the close: a store that fails must leave the old config.ex
        // byte for byte as it was.
        const std::string before = ReadFile(dir / "config.ex");
        Program p(dir);
        p.form->Start();
        fs::create_directory(dir / "config.ex.new");  // the store cannot write its new file

        p.form->FormClose(c.cause);
        EXPECT_EQ(p.form->ExitStatus(), c.status);
        if (c.shown) {
            ASSERT_EQ(p.dialogs.shown.size(), 1u);
            EXPECT_EQ(p.dialogs.shown[0].kind, RecordingDialogs::Shown::Error);
            EXPECT_NE(p.dialogs.shown[0].text.find("config.ex.new"), std::string::npos);
        } else {
            EXPECT_TRUE(p.dialogs.shown.empty());
        }
        EXPECT_NE(ReadFile(dir / "BugsReport.txt").find("config.ex.new"), std::string::npos);
        EXPECT_EQ(ReadFile(dir / "config.ex"), before);
        EXPECT_FALSE(fs::exists(dir / "config.temp"));
    }
}

TEST(Startup, ASignalWhileTheCloseErrorIsOpenEndsTheProgramWithoutAnAnswer) {
    // The error box is modal: it runs a loop of its own until the program's loops end (or 5 s).
    struct ModalErrorBox : RecordingDialogs {
        // Records the error first, so the entry exists while the box is still open, then blocks in
        // a nested loop like a real modal dialog. The flag is set only if the five seconds run
        // out, which means nothing else ended the loop.
        void Error(const cp1251::Text& text) override {
            RecordingDialogs::Error(text);
            QEventLoop box;
            QTimer::singleShot(5000, &box, [&] {
                waitedForAnAnswer = true;
                box.quit();
            });
            box.exec();
        }
        bool waitedForAnAnswer = false;
    } boxes;
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    WriteConfig(dir, DefaultConfigLines());
    MainWindow form(FakeShellServices(dir, boxes));
    form.Start();
    fs::create_directory(dir / "config.ex.new");

    QTimer::singleShot(0, &form, [&] { form.close(); });  // the close box: the error box opens
    // By 100 ms the error box's nested loop is running and delivers this timer, so the request
    // arrives while the window's own close is still waiting on the stack.
    QTimer::singleShot(100, &form, [&] { form.FormClose(MainWindow::CloseCause::Request); });
    const int status = QApplication::exec();
    EXPECT_FALSE(boxes.waitedForAnAnswer);
    // The request's status replaces the 0 that a window close alone would give.
    EXPECT_EQ(status, MainWindow::kStoreFailedStatus);
    // The request adds no second box to the one already open.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(Shell, TrayHidesTheWindowAndOneClickBringsItBack) {
    QTemporaryDir tmp;
    WriteConfig(tmp.path().toStdString(), DefaultConfigLines());
    Program p(tmp.path().toStdString());
    p.form->Start();
    p.form->show();
    EXPECT_FALSE(p.form->Tray()->isVisible());  // hidden at start

    // The window and the tray icon take turns: hiding one shows the other, and restoring swaps
    // them back.
    p.form->HideToTray();
    EXPECT_FALSE(p.form->isVisible());
    EXPECT_TRUE(p.form->Tray()->isVisible());

    p.form->RestoreFromTray();
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_FALSE(p.form->Tray()->isVisible());
    EXPECT_EQ(p.form->Tray()->toolTip(), MainWindow::ProgramCaption());
}

TEST(Shell, ToolbarAndMenuCarryTheirCaptions) {
    QTemporaryDir tmp;
    WriteConfig(tmp.path().toStdString(), DefaultConfigLines());
    Program p(tmp.path().toStdString());
    p.form->Start();
    EXPECT_EQ(p.form->windowTitle(), QStringLiteral("Varsel - Lite"));
    EXPECT_EQ(p.form->size(), QSize(697, 527));
    // Left to right, XPLabel7 between XPLabel5 and XPLabel16.
    struct Label {
        const char* name;
        const char* caption;
    } labels[] = {
        {"XPLabel1", "Обновить"},      {"XPLabel6", "Фразы"},      {"LabelTimer", "Таймер"},
        {"XPLabel13", "Надеть"},       {"XPLabel15", "\\"},        {"XPLabel5", "Снять"},
        {"XPLabel16", "Приват в бою"}, {"XPLabel2", "Мини-карта"}, {"XPLabel3", "Окно W2"}};
    // Starts below zero so that a first label at x 0 passes. After that each label must lie
    // strictly to the right of the one before.
    int left = -1;
    for (const auto& l : labels) {
        ClickLabel* label = ToolbarLabel(*p.form, l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.caption)) << l.name;
        EXPECT_GT(label->x(), left) << l.name;
        left = label->x();
    }
    // Checked apart from the table because its caption continues after the dash, so only the
    // beginning is compared.
    ClickLabel* online = ToolbarLabel(*p.form, "XPLabel7");
    EXPECT_TRUE(online->text().startsWith(QStringLiteral("Знакомых OnLine -")));
    EXPECT_GT(online->x(), ToolbarLabel(*p.form, "XPLabel5")->x());
    EXPECT_LT(online->x(), ToolbarLabel(*p.form, "XPLabel16")->x());
    // ToolBar1Resize keeps "Varsel-Lite" 60 pixels from the right edge.
    p.form->resize(900, 527);
    p.form->show();
    // Lets the pending resize and layout events run; before that the toolbar may still have its
    // old width.
    QCoreApplication::processEvents();
    QWidget* toolbar = p.form->findChild<QWidget*>("ToolBar1");
    EXPECT_EQ(ToolbarLabel(*p.form, "XPLabel4")->x(), toolbar->width() - 60);
    // Qt marks a menu's shortcut letter with an ampersand in the title, so it is removed before
    // the captions are compared.
    EXPECT_EQ(Menu(*p.form, "N1")->title().remove(QLatin1Char('&')), QStringLiteral("Авторизация"));
    EXPECT_EQ(Menu(*p.form, "N3")->title().remove(QLatin1Char('&')), QStringLiteral("Информация"));
    EXPECT_EQ(Menu(*p.form, "N4")->title().remove(QLatin1Char('&')), QStringLiteral("БКовцы"));
}

TEST(Shell, ToolbarLabelsSayWhatTheyOpen) {
    QTemporaryDir tmp;
    // The tips are in place once the window is built, so Start is not called.
    Program p(tmp.path().toStdString());
    QSet<QString> tips;
    for (const char* name : {"XPLabel1", "XPLabel6", "LabelTimer", "XPLabel13", "XPLabel5",
                             "XPLabel7", "XPLabel16", "XPLabel2", "XPLabel3", "XPLabel4"}) {
        const QString tip = ToolbarLabel(*p.form, name)->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << name;
        tips.insert(tip);
    }
    // The set drops duplicates, so ten entries for ten labels means no two share a tip.
    EXPECT_EQ(tips.size(), 10);
    EXPECT_TRUE(ToolbarLabel(*p.form, "XPLabel15")->toolTip().isEmpty());  // the separator
}

// Pause on a desktop without a tray minimises the window: hidden, it could not come back.
TEST(Shell, PauseWithoutATrayMinimisesTheWindow) {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    QTemporaryDir tmp;
    WriteConfig(tmp.path().toStdString(), DefaultConfigLines());
    Program p(tmp.path().toStdString());
    p.form->Start();
    p.form->show();
    // Emits the signal directly, as if the key were held, so no real keyboard is needed.
    emit p.form->Hotkeys().KeyHeld(Qt::Key_Pause);
    EXPECT_TRUE(p.form->isMinimized());
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_FALSE(p.form->Tray()->isVisible());
    emit p.form->Hotkeys().KeyHeld(Qt::Key_Pause);  // held on: it stays so
    EXPECT_TRUE(p.form->isMinimized());
}

// The main window's size and position go to settings.ini at the end and come back at the next
// start, on a screen that exists; a window never shown keeps nothing.
TEST(Shell, WindowSizeAndPositionAreKeptAndComeBackOnAScreen) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    WriteConfig(dir, DefaultConfigLines());
    {
        Program unseen(dir);
        unseen.form->Start();
        unseen.form->FormClose();
        EXPECT_FALSE(fs::exists(dir / "settings.ini"));
    }
    {
        Program p(dir);
        p.form->Start();
        p.form->show();
        p.form->setGeometry(20, 30, 640, 480);
        p.form->FormClose();
    }
    // Read back through the real loader, which shows that the close wrote the geometry to
    // settings.ini as x, y, width and height.
    const std::string kept = LoadProgramSettings(dir, {}).windowGeometry;
    EXPECT_EQ(kept, "20,30,640,480");

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        std::string stored;
        QRect expected;  // empty: anywhere wholly on the screen, at the stored size
    } cases[] = {
        {kept, QRect(20, 30, 640, 480)},
        {"-3000,5000,640,480", QRect()},
        {"20,30,99999,99999", screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RecordingDialogs dialogs;
        ShellServices s = FakeShellServices(dir, dialogs);
        // Puts the stored text straight into the services, so each case runs without rewriting
        // settings.ini.
        s.settings.windowGeometry = c.stored;
        MainWindow form(std::move(s));
        // An empty rectangle marks the case where the exact place is left open, so only the size
        // and being wholly on the screen are checked.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(screen.contains(form.geometry())) << form.x() << "," << form.y();
            EXPECT_EQ(form.size(), QSize(640, 480));
        } else {
            EXPECT_EQ(form.geometry(), c.expected);
        }
    }
}
