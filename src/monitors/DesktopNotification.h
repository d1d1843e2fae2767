// A desktop notification through the freedesktop notification service on the session bus.
#pragma once

#include <QDBusConnection>
#include <QString>

class QSystemTrayIcon;

// Sends the notification without waiting for the service's answer; false when the bus is not
// there (the service itself may still be missing: nothing is shown then).
bool NotifyDesktop(const QString& title, const QString& text,
                   const QDBusConnection& bus = QDBusConnection::sessionBus());

// Through the tray icon's message where the icon shows and the platform has messages, else
// through the notification service (a hidden tray icon shows no message).
void NotifyThroughTray(QSystemTrayIcon* tray, const QString& title, const QString& text);
