// The alarm's desktop notification against a notification service on a private session bus.
#include "monitors/DesktopNotification.h"

#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

namespace {

// The notification service: records what it was asked to show.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app, summary, body;
        int timeout;
    };
    std::vector<Shown> shown;

public slots:
    // The parameter types make up the D-Bus signature susssasa{sv}i and the uint is the reply, so
    // a changed type or order would leave the call without a matching slot. The unnamed parameters
    // are accepted but not recorded.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
        shown.push_back({app, summary, body, timeout});
        // The id is the count after the push: 1 for the first call, so it is not 0.
        return uint(shown.size());
    }
};

// A session bus of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        // print-address=1 sends the address to standard output, where it is read below; nofork
        // keeps the daemon this process's own child, so the kill in the destructor reaches it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        // If either wait runs out, the address stays empty, which the test asserts against before
        // it connects.
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QString address;

private:
    QProcess m_daemon;
};

}  // namespace

TEST(DesktopNotification, ReachesTheServiceAndFailsWithoutABus) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    {
        QDBusConnection serviceSide =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("notification-service"));
        QDBusConnection programSide =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("notification-program"));
        ASSERT_TRUE(serviceSide.isConnected());
        ASSERT_TRUE(programSide.isConnected());
        NotificationService service;
        // The object goes up before the name, so a caller that finds the name also finds the
        // object. Notify is a plain slot, hence ExportAllSlots.
        ASSERT_TRUE(serviceSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));

        EXPECT_TRUE(NotifyDesktop(QStringLiteral("Varsel - Lite"),
                                  QStringLiteral("Уровень HP = 100%"), programSide));
        // The slot may run after NotifyDesktop has returned. Stopping here on a timeout keeps
        // shown[0] from indexing an empty vector.
        ASSERT_TRUE(WaitUntil([&] { return !service.shown.empty(); }, 5000));
        EXPECT_EQ(service.shown[0].summary, "Varsel - Lite");
        EXPECT_EQ(service.shown[0].body, "Уровень HP = 100%");
        EXPECT_EQ(service.shown[0].timeout, -1);
        serviceSide.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-program"));

    // Nothing listens at that path, so the connection comes back unconnected and NotifyDesktop has
    // to report it by returning false.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("notification-none"));
    EXPECT_FALSE(NotifyDesktop(QStringLiteral("t"), QStringLiteral("x"), none));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-none"));
}

#include "DesktopNotificationTest.moc"
