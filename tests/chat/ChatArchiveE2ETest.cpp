// The chat archive and the private-message alert with the real engine in the real main window
// against the emulator, whose chat frame loads again every few hundred milliseconds.
#include "app/ShellContext.h"
#include "chat/ChatArchiveKeeper.h"
#include "chat/ChatArchiveWindow.h"
#include "common/Cp1251.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>

namespace {

// The desktop's notification service on the test's session bus: records what it shows.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<std::pair<QString, QString>> shown;  // summary, body

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.emplace_back(summary, body);
        return uint(shown.size());
    }
};

std::size_t ChatPagesServed(const GameSim& sim) {
    std::size_t n = 0;
    for (const auto& r : sim.RequestsTo("/capitalcity/ch.pl"))
        if (Utf8(r["query"]).rfind("show=", 0) == 0)
            ++n;
    return n;
}

TEST(ChatArchiveE2E, APrivateMessageAlertsOnceLandsOnceAndIsFoundInAnyLetterCase) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run inside a session bus (dbus-run-session)";
    QDBusConnection serviceSide = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("notifications"));
    NotificationService service;
    ASSERT_TRUE(serviceSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));

    GameSim::Options options;
    options.chatRefreshMs = 300;
    LiveShell shell(true, {}, -1, options);
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    auto* keeper = shell.Form().findChild<ChatArchiveKeeper*>("ChatArchiveKeeper");
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(keeper->Archive(), nullptr);
    // The room's lines arrive with the chat frame, and the frame loads again by itself.
    ASSERT_TRUE(
        WaitUntil([&] { return keeper->Archive()->Search("demo", {}).size() >= 2; }, 20000));
    const std::size_t before = ChatPagesServed(shell.sim);
    ASSERT_TRUE(WaitUntil([&] { return ChatPagesServed(shell.sim) >= before + 2; }, 10000));

    // Another window is active when the message comes.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(shell.Form().isActiveWindow());
    shell.sim.Say("Тёмный Рыцарь", "Жду тебя на Арене в полночь", "demo");
    ASSERT_TRUE(WaitUntil([&] { return !service.shown.empty(); }, 15000));
    // The page shows it on several refreshes: still one notification, one line.
    const std::size_t said = ChatPagesServed(shell.sim);
    ASSERT_TRUE(WaitUntil([&] { return ChatPagesServed(shell.sim) >= said + 3; }, 10000));
    QTest::qWait(300);
    ASSERT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(service.shown[0].first, QStringLiteral("Личное сообщение от Тёмный Рыцарь"));
    EXPECT_EQ(service.shown[0].second,
              QStringLiteral("private [demo] Жду тебя на Арене в полночь"));
    ArchiveQuery q;
    q.words = "арене";
    const auto found = keeper->Archive()->Search("demo", q);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].mine);
    EXPECT_EQ(found[0].room, "Зал воинов 1");

    // The tray marks the unread message until the main window is activated.
    QSystemTrayIcon* tray = shell.Form().Tray();
    EXPECT_TRUE(tray->property("unreadPrivate").toBool());
    shell.Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.Form()));
    EXPECT_FALSE(tray->property("unreadPrivate").toBool());

    // "Журнал чата" finds it by a word typed in other letters' case.
    QAction* item = Menu(shell.Form(), "N3")->findChild<QAction*>("ChatArchiveItem");
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto* window = shell.Form().findChild<ChatArchiveWindow*>("ChatArchiveWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    auto* words = window->findChild<QLineEdit*>("archiveWords");
    ASSERT_TRUE(WaitUntil([&] { return words->hasFocus(); }, 3000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
    for (const QChar c : QStringLiteral("ПОЛНОЧ"))
        words->insert(c);
    ASSERT_TRUE(WaitUntil([&] { return window->ShownLines() == 1; }, 5000));
    EXPECT_EQ(window->Results()->topLevelItem(0)->text(2), QStringLiteral("Тёмный Рыцарь"));
    // Enter opens the sender's information page in W2.
    window->Results()->setFocus();
    QTest::keyClick(window->Results(), Qt::Key_Return);
    EXPECT_TRUE(shell.WaitForRequest("/capitalcity/inf.pl"));
    window->close();
    serviceSide.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

}  // namespace

#include "ChatArchiveE2ETest.moc"
