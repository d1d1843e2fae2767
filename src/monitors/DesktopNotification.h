// A desktop notification through the freedesktop notification service on the session bus.
#pragma once

#include <QDBusConnection>
#include <QString>

// Sends the notification without waiting for the service's answer; false when the bus is not
// there (the service itself may still be missing: nothing is shown then).
bool NotifyDesktop(const QString& title, const QString& text,
                   const QDBusConnection& bus = QDBusConnection::sessionBus());
