// The program's start-up order: the window shows once the configuration is read; the features,
// the tray, the about panel, the start page and the restore of the hidden panels follow from the
// event loop, and are all there, restored, once it has run.
#include "app/BrowserPool.h"
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "program/Composition.h"
#include "session/LoginPanel.h"
#include "session/SavedLogins.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"
#include "support/WindowParts.h"
#include "w2/W2Window.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void WriteConfig(const fs::path& dir, const std::vector<std::string>& lines) {
    std::ofstream(dir / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(lines));
}

// A program folder whose configuration has something to restore in every feature.
std::vector<std::string> RestorableLines() {
    std::vector<std::string> lines = DefaultConfigLines();
    lines[saved_logins::LoginLine(1)] = "demo";
    lines[cfg::kClearLoginsOnClose] = "ok";
    lines[cfg::kUseEscForW2] = "ok";
    lines[cfg::kHpCurrent] = "40";
    lines[cfg::kHpMaximum] = "250";
    lines[cfg::kRepeatMinutes] = "7";
    return lines;
}

// The game view's browser behind its stand-in; none before its first request.
FakeBrowser* WebB(MainWindow& form) {
    return form.Browsers().Get(BrowserRole::GameView).findChild<FakeBrowser*>();
}

struct StartedShown {
    explicit StartedShown(Dialogs& dialogs) {
        ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toLocal8Bit().constData(), 1);
        WriteConfig(Dir(), RestorableLines());
        ShellServices services = FakeShellServices(Dir(), dialogs);
        // The browsers as the program makes them, each one's engine on its first request.
        services.makeBrowser = [this](QObject* parent, BrowserRole role) -> Browser* {
            return MakeRoleBrowser(role, parent, [this](QObject* owner) -> Browser* {
                madeBeforePaint = madeBeforePaint || !painted;
                return new FakeBrowser(owner);
            });
        };
        form = std::make_unique<MainWindow>(std::move(services));
    }
    ~StartedShown() { ::unsetenv("XDG_CONFIG_HOME"); }
    [[nodiscard]] fs::path Dir() const { return tmp.path().toStdString(); }
    void Start() {
        struct PaintSeen : QObject {
            bool* seen;
            PaintSeen(QObject* parent, bool* flag) : QObject(parent), seen(flag) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    *seen = true;
                return false;
            }
        };
        form->installEventFilter(new PaintSeen(form.get(), &painted));
        form->StartShown([this] {
            wiredWhileVisible = form->isVisible();
            wiredAfterPaint = painted;
            WireFeatures(*form);
        });
    }

    QTemporaryDir tmp;
    std::unique_ptr<MainWindow> form;
    bool painted = false;
    bool wiredWhileVisible = false;
    bool wiredAfterPaint = false;
    bool madeBeforePaint = false;  // a browser, and with it the engine
};

}  // namespace

TEST(StartupOrder, TheWindowShowsFirstAndEverythingElseFollowsRestored) {
    RecordingDialogs dialogs;
    StartedShown p(dialogs);
    p.Start();

    // Shown, with its toolbar and menus, before any feature, the tray or the start page.
    MainWindow& form = *p.form;
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite"));
    EXPECT_NE(ToolbarLabel(form, "XPLabel13"), nullptr);
    EXPECT_EQ(Menu(form, "N1")->title().remove(QLatin1Char('&')), QStringLiteral("Авторизация"));
    EXPECT_FALSE(form.StartupDone());
    EXPECT_EQ(form.findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_EQ(form.AboutPanel(), nullptr);
    EXPECT_EQ(LoginPanel::Find(form.PanelHost()), nullptr);
    EXPECT_EQ(form.findChild<W2Window*>(), nullptr);
    EXPECT_EQ(WebB(form), nullptr);  // the engine waits too
    EXPECT_FALSE(form.Settings()->UseEscForW2Check()->isChecked());
    EXPECT_FALSE(form.Hotkeys().IsEnabled());

    ASSERT_TRUE(WaitUntil([&] { return form.StartupDone(); }, 5000));
    EXPECT_TRUE(p.wiredWhileVisible);
    EXPECT_TRUE(p.wiredAfterPaint);   // the window was drawn before the features were wired
    EXPECT_FALSE(p.madeBeforePaint);  // and before the engine started
    ASSERT_NE(form.findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_FALSE(form.Tray()->isVisible());
    EXPECT_NE(form.AboutPanel(), nullptr);
    EXPECT_NE(form.findChild<W2Window*>(), nullptr);
    // The tray menu carries "Вид", so the tray was there when the features were wired.
    EXPECT_EQ(form.Tray()->contextMenu()->actions().size(), 3);
    ASSERT_NE(LoginPanel::Find(form.PanelHost()), nullptr);
    ASSERT_NE(WebB(form), nullptr);
    ASSERT_EQ(WebB(form)->Urls(FakeBrowser::Kind::WriteDocument).size(), 1u);  // the start page
    EXPECT_NE(WebB(form)->Requests().front().body.find("demo"), std::string::npos);
    EXPECT_TRUE(dialogs.shown.empty());
    // Every feature restored its state from the configuration.
    const QAction* firstSavedLogin = nullptr;
    for (const QAction* item : Menu(form, "N1")->actions())
        if (item->objectName() == QLatin1String("N01"))
            firstSavedLogin = item;
    ASSERT_NE(firstSavedLogin, nullptr);
    EXPECT_EQ(firstSavedLogin->text(), QStringLiteral("demo"));
    EXPECT_TRUE(firstSavedLogin->isVisible());
    EXPECT_TRUE(form.Settings()->ClearLoginsCheck()->isChecked());
    EXPECT_TRUE(form.Settings()->UseEscForW2Check()->isChecked());
    EXPECT_TRUE(form.Hotkeys().IsEnabled());
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("Spin2"))->value(), 250);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("Spin1"))->value(), 40);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->value(), 7);
    EXPECT_FALSE(fs::exists(p.Dir() / "BugsReport.txt"));
}

// The warning of a first start is modal: it comes before the window, and its own loop runs
// nothing of the rest of the start-up.
TEST(StartupOrder, TheFirstStartsWarningComesBeforeTheWindowAndTheRest) {
    struct ModalWarning : RecordingDialogs {
        void Warning(const cp1251::Text& text) override {
            RecordingDialogs::Warning(text);
            windowVisible = form && form->isVisible();
            QEventLoop box;
            QTimer::singleShot(50, &box, &QEventLoop::quit);
            box.exec();
            wiredDuringBox = form && form->StartupDone();
        }
        MainWindow* form = nullptr;
        bool windowVisible = true;
        bool wiredDuringBox = true;
    } boxes;
    StartedShown p(boxes);
    fs::remove(p.Dir() / "config.ex");
    boxes.form = p.form.get();
    p.Start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.windowVisible);
    EXPECT_FALSE(boxes.wiredDuringBox);
    EXPECT_TRUE(p.form->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return p.form->StartupDone(); }, 5000));
    EXPECT_NE(LoginPanel::Find(p.form->PanelHost()), nullptr);
}

// A signal between the window's showing and the rest of the start-up ends the program as it
// would have later: "Не сохранять L/P" (line 62) still empties the saved logins; nothing more of
// the start-up runs.
TEST(StartupOrder, ASignalBeforeTheRestEndsTheProgramWithTheLoginsEmptied) {
    RecordingDialogs dialogs;
    StartedShown p(dialogs);
    p.Start();
    p.form->FormClose(MainWindow::CloseCause::Request);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.form->StartupDone());
    EXPECT_EQ(LoginPanel::Find(p.form->PanelHost()), nullptr);
    EXPECT_EQ(p.form->ExitStatus(), 0);
    ConfigStore stored;
    ASSERT_EQ(stored.LoadConfig(p.Dir()), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(stored.Read(saved_logins::LoginLine(1)).bytes(), "");
    EXPECT_EQ(stored.Read(cfg::kHpMaximum).bytes(), "250");
}
