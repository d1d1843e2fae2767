/*
 * Shows a title and text on the desktop, through the tray icon if it can show messages and
 * otherwise by a D-Bus call. Nothing here waits for an answer.
 */
#include "monitors/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

bool NotifyDesktop(const QString& title, const QString& text, const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    // The argument types make up the call's D-Bus signature: 0u travels as an unsigned number and
    // -1 as a signed one, so a plain 0 would no longer match Notify.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's default).
    call << QCoreApplication::applicationName() << 0u << QString() << title << text << QStringList()
         << QVariantMap() << -1;
    // True means the message was queued, not that it was displayed.
    return bus.send(call);
}

void NotifyThroughTray(QSystemTrayIcon* tray, const QString& title, const QString& text) {
    if (tray && tray->isVisible() && QSystemTrayIcon::supportsMessages())
        tray->showMessage(title, text, QSystemTrayIcon::Information);
    else
        NotifyDesktop(title, text);
}
