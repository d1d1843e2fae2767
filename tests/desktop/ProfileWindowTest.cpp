// Another character in a window of its own: the profile dialog, the opener with a recorded start
// (a real program of the profile is the end-to-end test's), and the menu entry on the wired
// window.
#include "app/MainWindow.h"
#include "desktop/FolderInstance.h"
#include "desktop/ProfileWindow.h"
#include "program/Composition.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace {

class ProfileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path().toStdString();
        userData = root / "data" / "varsel-lite";
        // The sockets of the folders live here, the test's alone.
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Opens `profile` from a program in `own`; the outcome once reported.
    std::optional<ProfileWindow::Outcome> Open(const std::string& profile, const fs::path& own,
                                               QString* said = nullptr) {
        ProfileWindow opener(
            {userData, own, QStringLiteral("/opt/varsel/varsel"),
             [this](const QString& program, const QStringList& args, QString& error) {
                 started.push_back(QStringList{program} + args);
                 error = startError;
                 return startError.isEmpty();
             }},
            nullptr);
        std::optional<ProfileWindow::Outcome> outcome;
        QObject::connect(&opener, &ProfileWindow::Reported,
                         [&](ProfileWindow::Outcome o, const QString& text) {
                             outcome = o;
                             if (said)
                                 *said = text;
                         });
        opener.Open(profile);
        WaitUntil([&] { return outcome.has_value(); }, 8000);
        return outcome;
    }

    QTemporaryDir tmp;
    fs::path root, userData;
    std::vector<QStringList> started;
    QString startError;
};

}  // namespace

// The program starts for the profile asked for, its own path and the profile as arguments (never
// a shell line), unless the profile is the program's own; a failed start says why.
TEST_F(ProfileWindowTest, StartsTheProgramForAnotherProfile) {
    using Outcome = ProfileWindow::Outcome;
    fs::create_directories(userData / "profiles" / "kept");
    const fs::path mine = userData / "profiles" / "mine";
    fs::create_directories(mine);
    struct Case {
        const char* what;
        std::string profile;
        fs::path own;
        Outcome outcome;
        QStringList args;  // empty: nothing started
    } const cases[] = {
        {"a new name",
         "Второй; rm -rf ~",
         mine,
         Outcome::Started,
         {QStringLiteral("--profile=Второй; rm -rf ~")}},
        {"an existing one with no program",
         "kept",
         mine,
         Outcome::Started,
         {QStringLiteral("--profile=kept")}},
        {"the default one", "", mine, Outcome::Started, {QStringLiteral("--user-data")}},
        {"from a folder of its own",
         "mine",
         fs::path(),
         Outcome::Started,
         {QStringLiteral("--profile=mine")}},
        {"its own", "mine", mine, Outcome::AlreadyHere, {}},
        {"its own, the default one", "", userData, Outcome::AlreadyHere, {}},
        {"no name a profile can have", "../mine", fs::path(), Outcome::Failed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        fs::create_directories(userData);
        EXPECT_EQ(Open(c.profile, c.own), c.outcome);
        if (c.args.isEmpty()) {
            EXPECT_TRUE(started.empty());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0], QStringList{QStringLiteral("/opt/varsel/varsel")} + c.args);
        }
    }

    started.clear();
    startError = QStringLiteral("No such file or directory");
    QString said;
    fs::create_directories(userData / "profiles" / "Kept");
    EXPECT_EQ(Open("Kept", mine, &said), Outcome::Failed);
    EXPECT_TRUE(said.contains(startError)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("«Kept»"))) << said.toStdString();
}

// The program is started detached, as a process of its own; one that cannot be started says why.
TEST_F(ProfileWindowTest, TheRealStartRunsAProgramOrSaysWhyNot) {
    struct Case {
        QString program;
        ProfileWindow::Outcome outcome;
    } const cases[] = {
        {QStringLiteral("/bin/true"), ProfileWindow::Outcome::Started},
        {QString::fromStdString((root / "no-such-program").string()),
         ProfileWindow::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ProfileWindow opener({userData, fs::path(), c.program, nullptr}, nullptr);
        std::optional<ProfileWindow::Outcome> outcome;
        QString said;
        QObject::connect(&opener, &ProfileWindow::Reported,
                         [&](ProfileWindow::Outcome o, const QString& text) {
                             outcome = o;
                             said = text;
                         });
        opener.Open("другой");
        EXPECT_TRUE(WaitUntil([&] { return outcome.has_value(); }, 8000));
        EXPECT_EQ(outcome, c.outcome) << said.toStdString();
    }
}

// A profile whose program runs is not started twice: that program brings its window forward.
TEST_F(ProfileWindowTest, AProfileThatRunsIsBroughtToTheFront) {
    const fs::path other = userData / "profiles" / "other";
    fs::create_directories(other);
    const std::unique_ptr<FolderInstance> running = FolderInstance::Claim(other);
    ASSERT_TRUE(running);
    QSignalSpy raised(running.get(), &FolderInstance::RaiseRequested);
    QString said;
    EXPECT_EQ(Open("other", userData, &said), ProfileWindow::Outcome::Raised);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(said.contains(QStringLiteral("уже открыт"))) << said.toStdString();
}

// The dialog offers the default profile and the existing ones; a typed name goes before the
// selection, and one that cannot be a profile's keeps the dialog open and says what can.
TEST_F(ProfileWindowTest, TheDialogChoosesAnExistingProfileOrANewName) {
    struct Case {
        int row;
        QString typed;
        std::optional<std::string> chosen;  // none: the dialog stays open
    } const cases[] = {
        {0, QString(), ""},
        {2, QString(), "Второй"},
        {1, QStringLiteral("  новый  "), "новый"},
        {1, QStringLiteral("a/b"), std::nullopt},
        {1, QStringLiteral(".."), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " row " + std::to_string(c.row));
        ProfileDialog dialog({"a", "Второй"});
        ASSERT_EQ(dialog.List()->count(), 3);
        EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("(основной)"));
        EXPECT_EQ(dialog.List()->item(2)->text(), QStringLiteral("Второй"));
        EXPECT_EQ(dialog.OpenButton()->accessibleName(), QStringLiteral("Открыть"));
        dialog.open();
        dialog.List()->setCurrentRow(c.row);
        dialog.NameEdit()->setText(c.typed);
        dialog.OpenButton()->click();
        if (c.chosen) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Chosen(), *c.chosen);
        } else {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.Problem()->isHidden());
            EXPECT_TRUE(dialog.Problem()->text().contains(QStringLiteral("«/»")));
        }
    }
}

// The desktop entry's action: the dialog alone, then the program for the profile chosen; a start
// that fails is said, and the exit status is not 0.
TEST_F(ProfileWindowTest, TheChooserStartsTheProfileChosenAndEnds) {
    fs::create_directories(userData / "profiles" / "kept");
    struct Case {
        QString typed;  // empty: the dialog is cancelled
        bool startFails;
        int status;
        std::vector<QStringList> started;
    } const cases[] = {
        {QStringLiteral("новый"), false, 0, {{"/v/varsel", "--profile=новый"}}},
        {QString(), false, 0, {}},
        {QStringLiteral("kept"), true, 1, {{"/v/varsel", "--profile=kept"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        started.clear();
        startError = c.startFails ? QStringLiteral("no program") : QString();
        std::optional<int> status;
        ChooseProfileAndStart(
            userData, QStringLiteral("/v/varsel"),
            [this](const QString& program, const QStringList& args, QString& error) {
                started.push_back(QStringList{program} + args);
                error = startError;
                return startError.isEmpty();
            },
            [&status](int s) { status = s; });
        ProfileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ProfileDialog*>(w); d && d->isVisible())
                dialog = d;
        ASSERT_TRUE(dialog);
        if (c.typed.isEmpty()) {
            dialog->reject();
        } else {
            dialog->NameEdit()->setText(c.typed);
            dialog->OpenButton()->click();
        }
        ASSERT_TRUE(WaitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("ProfileStartFailed") && w->isVisible())
                    w->close();  // the failure's box, answered
            return status.has_value();
        }));
        EXPECT_EQ(*status, c.status);
        EXPECT_EQ(started, c.started);
    }
}

// The menu "Авторизация" has the entry after the saved logins; it opens the dialog.
TEST_F(ProfileWindowTest, TheLoginsMenuOpensTheDialog) {
    ::setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(root, dialogs));
    WireFeatures(form);
    form.Start();
    QMenu* logins = Menu(form, "N1");
    ASSERT_TRUE(logins);
    const QList<QAction*> entries = logins->actions();
    ASSERT_FALSE(entries.isEmpty());
    QAction* item = entries.back();
    EXPECT_EQ(item->objectName(), QStringLiteral("OtherCharacterWindow"));
    EXPECT_EQ(item->text(), QStringLiteral("Другой персонаж в новом окне…"));
    item->trigger();
    auto* dialog = form.findChild<ProfileDialog*>(QStringLiteral("ProfileDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    ::unsetenv("XDG_CONFIG_HOME");
}
