// The archive keeper, the private-message alerts and the window "Журнал чата" on a fake game
// view and a real archive file in a temporary folder.
#include "app/ProgramSettings.h"
#include "chat/ChatArchiveKeeper.h"
#include "chat/ChatArchiveWindow.h"
#include "chat/PrivateAlerts.h"
#include "common/Cp1251.h"
#include "common/Text.h"
#include "support/FakeBrowser.h"
#include "support/Files.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <atomic>

namespace {

// Feeds finished chat frames to the archive keeper and checks what comes out at the other end:
// rows in SQLite, notifications, sounds, tray marks and the rows of the archive window.
// AlertsFixture joins keeper and alerts as signal and slot, and replaces the desktop with
// callbacks that write into its own fields, so a test calls Chat() and reads those fields straight
// afterwards. The sound is waited for first, and the typed search is polled. WindowFixture puts
// the window on top of the same keeper.
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VARSEL_FIXTURES");
    return dir ? ReadFile(std::filesystem::path(dir) / "chat" / name) : std::string();
}

// A chat page of the given lines, each "time|sender|text" (UTF-8); a text with "private [" is
// shown with the lock.
std::string ChatPage(const std::vector<std::string>& lines) {
    // The page is one script call whose argument is a sum of string literals, one for each line.
    // Text goes in unescaped, so a line must hold no apostrophe. "10:00|Ann|hi" becomes '<font
    // class=date>10:00</font> [Ann] <font color="Navy">hi</font><BR>'.
    std::string page = "<html><body><script>am(";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        // The first two bars split the line; later bars stay in the text. The second search starts
        // from a, so a must be set first.
        const auto a = l.find('|'), b = l.find('|', a + 1);
        const std::string text = l.substr(b + 1);
        page += k ? "+'" : "'";
        page += "<font class=date>" + l.substr(0, a) + "</font> " +
                (text.find("private [") != std::string::npos ? "<img src=\"i/lock.gif\"> " : "") +
                "[" + l.substr(a + 1, b - a - 1) + "] <font color=\"Navy\">" + text +
                "</font><BR>'";
    }
    // Converted in one go at the end, because the pieces above are joined and searched as UTF-8.
    return cp1251::FromUtf8(page + ");</script></body></html>");
}

struct Shown {
    QString title, text;
};

// Members are destroyed from the last to the first: the alerts go before the fields their
// callbacks write to, and the keeper before the login it reads, the view it listens to and the
// folder of its database file.
struct AlertsFixture {
    explicit AlertsFixture(bool withArchive = true) {
        std::unique_ptr<ChatArchive> archive;
        if (withArchive)
            archive = ChatArchive::Open(dir.path() / "chat.db").archive;
        // The login is passed as a function, so a test can change the field later and the keeper
        // sees the new value.
        keeper =
            std::make_unique<ChatArchiveKeeper>(view, std::move(archive), [this] { return login; });
        settings.chatNotifyPrivate = true;
        PrivateAlertOutputs o;
        o.mainWindowActive = [this] { return active; };
        o.notify = [this](const QString& title, const QString& text) {
            shown.push_back({title, text});
        };
        // The counter is atomic, so this may be called on another thread. Call WaitForSound()
        // before reading it.
        o.playSound = [this] { ++sounds; };
        o.markUnread = [this](bool unread) { marks.push_back(unread); };
        alerts = std::make_unique<PrivateAlerts>(settings, &mainWindow, std::move(o));
        QObject::connect(keeper.get(), &ChatArchiveKeeper::PrivateMessage, alerts.get(),
                         &PrivateAlerts::OnPrivateMessage);
    }
    void Chat(const std::string& page) { view.CompleteFrame("chat", page); }
    std::int64_t Stored() {
        // Counts the rows of all rooms and characters together. It needs a fixture with an
        // archive, since Archive() is null otherwise.
        sqlite::Statement st = keeper->Archive()->Database().Prepare("SELECT count(*) FROM lines");
        return st.Step() ? st.Int(0) : -1;
    }

    TempDir dir;
    FakeBrowser view;
    std::string login = "demo";
    std::unique_ptr<ChatArchiveKeeper> keeper;
    ProgramSettings settings;
    QWidget mainWindow;
    bool active = false;
    std::vector<Shown> shown;
    std::atomic<int> sounds = 0;
    std::vector<bool> marks;
    std::unique_ptr<PrivateAlerts> alerts;
};

TEST(ChatArchiveKeeper, APrivateMessageShownOnManyRefreshesAlertsOnceAndIsStoredOnce) {
    AlertsFixture f;
    const std::vector<std::string> frames = f.view.ReportedFrames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "chat"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "online"), frames.end());
    // This must come before the chat pages: the room is taken from this frame and stored with each
    // line as it arrives.
    f.view.CompleteFrame("online", cp1251::FromUtf8("<html><body><b>Зал воинов 1</b><br>x"));
    const std::string page = Fixture("chat_private.txt");
    ASSERT_FALSE(page.empty());
    for (int refresh = 0; refresh < 3; ++refresh)
        f.Chat(page);
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].title, QStringLiteral("Личное сообщение от Тёмный Рыцарь"));
    EXPECT_EQ(f.shown[0].text, QStringLiteral("private [demo] Жду на арене, it's <срочно>"));
    // The fixture page has two lines, and one of them is private to demo: two rows, one alert.
    EXPECT_EQ(f.Stored(), 2);
    EXPECT_EQ(f.marks, std::vector<bool>{true});
    EXPECT_EQ(f.keeper->Archive()->Search("demo", {}).front().room, "Зал воинов 1");

    // The window activated: the marker goes; a message while it is active alerts nobody.
    QEvent activate(QEvent::WindowActivate);
    // The flag `active` is still false here, so it is the event itself that clears the mark.
    QCoreApplication::sendEvent(&f.mainWindow, &activate);
    EXPECT_EQ(f.marks, (std::vector<bool>{true, false}));
    f.active = true;
    f.Chat(ChatPage({"21:07|Гоблин|private [demo] тут?"}));
    EXPECT_EQ(f.shown.size(), 1u);
    EXPECT_FALSE(f.alerts->Unread());
    // Lines to others, and our own private lines, are no alerts.
    f.active = false;
    // Both lines are private, but the first is addressed to someone else and the second has our
    // login as its sender. They are still archived.
    f.Chat(ChatPage({"21:08|Гоблин|private [Лучник] не тебе", "21:08|demo|private [Гоблин] я"}));
    EXPECT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.sounds, 0);
    // Two lines from the fixture page, one at 21:07 and two at 21:08.
    EXPECT_EQ(f.Stored(), 5);
}

TEST(PrivateAlerts, TheSettingsChooseNotificationAndSound) {
    struct Case {
        bool notify, sound;
        std::size_t shown;
        int sounds;
    } cases[] = {{true, false, 1, 0}, {true, true, 1, 1}, {false, true, 0, 0}};
    for (const Case& c : cases) {
        // A new fixture for each case, because the same line in the same archive would count as
        // already seen and raise no alert.
        AlertsFixture f;
        f.settings.chatNotifyPrivate = c.notify;
        f.settings.chatPrivateSound = c.sound;
        // The name in the brackets is in capitals while the login is "demo", so the match must
        // ignore letter case.
        f.Chat(ChatPage({"10:00|Гоблин|private [DEMO] эй"}));
        ASSERT_TRUE(f.alerts->WaitForSound(5000));
        EXPECT_EQ(f.shown.size(), c.shown) << c.notify << c.sound;
        EXPECT_EQ(f.sounds, c.sounds) << c.notify << c.sound;
        EXPECT_TRUE(f.alerts->Unread());  // the tray marks it in every case
    }
}

TEST(ChatArchiveKeeper, WithoutTheArchiveTheFirstPageIsOnlyTakenIn) {
    AlertsFixture f(false);
    EXPECT_EQ(f.keeper->Archive(), nullptr);
    const std::string first = ChatPage({"10:00|Гоблин|private [demo] старое"});
    // With no stored lines to compare with, the keeper can't tell old from new on the first page,
    // so it remembers the lines and stays silent.
    f.Chat(first);
    EXPECT_TRUE(f.shown.empty());
    const std::string second =
        ChatPage({"10:00|Гоблин|private [demo] старое", "10:01|Гоблин|private [demo] новое"});
    f.Chat(second);
    f.Chat(second);
    // The oldest line has scrolled away and another has come in below. The 10:01 line is still
    // known from the page before, so the count stays at one.
    f.Chat(ChatPage({"10:01|Гоблин|private [demo] новое", "10:02|Ann|hi"}));
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].text, QStringLiteral("private [demo] новое"));
    // Before a login nothing is read.
    f.login.clear();
    f.Chat(ChatPage({"10:03|Гоблин|private [demo] ещё"}));
    EXPECT_EQ(f.shown.size(), 1u);
}

// The callbacks read and write fields of the fixture, so a test can set exportTo at any moment
// before it presses the export button.
struct WindowFixture : AlertsFixture {
    WindowFixture() {
        ChatArchiveWindow::Actions actions;
        actions.openInformation = [this](const std::string& sender) { opened.push_back(sender); };
        actions.askExportFile = [this] { return exportTo; };
        window = std::make_unique<ChatArchiveWindow>(*keeper, std::move(actions));
    }
    // The window holds a reference to the keeper in the base part, so it must be gone before that
    // part is destroyed.
    ~WindowFixture() { window.reset(); }
    QLineEdit* Words() { return window->findChild<QLineEdit*>("archiveWords"); }

    std::vector<std::string> opened;
    QString exportTo;
    std::unique_ptr<ChatArchiveWindow> window;
};

TEST(ChatArchiveWindow, SearchAsYouTypeInPagesWithTheKeysOfTheWindow) {
    WindowFixture f;
    std::vector<std::string> lines;
    // The minutes run from 10 to 59 and repeat, but number and text make each line unique, so all
    // 450 are stored. " Привет" falls on 7, 107, 207, 307 and 407: five lines, all at 11:17.
    for (int k = 0; k < 450; ++k)
        lines.push_back("11:" + std::to_string(10 + k % 50) + "|Ann " + std::to_string(k) +
                        "|строка " + std::to_string(k) + (k % 100 == 7 ? " Привет" : ""));
    f.Chat(ChatPage(lines));
    f.window->OpenChatArchive();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    QTreeWidget* results = f.window->Results();
    EXPECT_EQ(f.window->ShownLines(), ChatArchiveWindow::kPageLines);
    EXPECT_EQ(results->topLevelItem(0)->text(3), QStringLiteral("строка 449"));  // newest first
    // More as the list scrolls to its end, and no more than there are.
    QScrollBar* bar = results->verticalScrollBar();
    for (int expected : {400, 450}) {
        // The scroll range grows only after the new rows are laid out. Without the wait the bar
        // could already stand at its maximum, and setting the same value again sends no signal, so
        // nothing would load.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() < bar->maximum());
        bar->setValue(bar->maximum());
        // Checked without waiting: the next lines are added while setValue() runs. The last step
        // brings just the 50 that remain.
        EXPECT_EQ(f.window->ShownLines(), expected);
    }
    // Moving away first makes the return to the end a real change of value, which asks for more
    // lines once again.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(f.window->ShownLines(), 450);  // all are there
    // Ctrl+F goes to the search; a word in another letter case finds its lines.
    results->setFocus();
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f.Words()->hasFocus());
    for (const QChar c : QStringLiteral("пРИВ"))
        f.Words()->insert(c);  // typed one letter after another
    // The search runs some time after the typing, so the count is polled until it falls from 450
    // to 5.
    QTRY_COMPARE_WITH_TIMEOUT(f.window->ShownLines(), 5, 3000);
    EXPECT_EQ(results->topLevelItem(0)->text(2), QStringLiteral("Ann 407"));
    // Enter on a result opens its sender's information page.
    results->setFocus();
    // Row 0 is Ann 407, so row 1 is Ann 307.
    results->setCurrentItem(results->topLevelItem(1));
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(f.opened, std::vector<std::string>{cp1251::FromUtf8("Ann 307")});

    // "Экспорт…" writes the shown lines, Windows-1251, CR LF.
    f.exportTo = QString::fromStdString((f.dir.path() / "экспорт.htm").string());
    QTest::mouseClick(f.window->findChild<QPushButton*>("archiveExport"), Qt::LeftButton);
    const std::string page = ReadFile(f.dir.path() / "экспорт.htm");
    EXPECT_EQ(text::CountOf(page, "<BR>\r\n"), 5u);
    EXPECT_NE(page.find(cp1251::FromUtf8("[Ann 7] <font color=\"Navy\">строка 7 Привет</font>")),
              std::string::npos)
        << page;
    // The export keeps the order of the list, newest first. The space after the 7 keeps this from
    // matching lines such as 70.
    EXPECT_LT(page.find(cp1251::FromUtf8("строка 407")), page.find(cp1251::FromUtf8("строка 7 ")));
}

TEST(ChatArchiveWindow, SaysSoWhenTheArchiveIsOff) {
    AlertsFixture f(false);
    // The keeper has no archive and the actions are empty; opening the window must cope with both
    // and explain itself in the status label.
    ChatArchiveWindow window(*f.keeper, {});
    window.OpenChatArchive();
    EXPECT_EQ(window.ShownLines(), 0);
    EXPECT_EQ(window.findChild<QLabel*>("archiveStatus")->text(),
              QStringLiteral("Журнал чата выключен или не открылся"));
}

}  // namespace
