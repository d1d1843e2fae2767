/*
 * Waits for a condition while Qt's event loop keeps running, and uses that wait to retry removing
 * a folder.
 */
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it gets one try even with a time-out of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool RemoveProfileFolder(QTemporaryDir& dir, int timeoutMs) {
    const QString path = dir.path();
    const bool gone = WaitUntil([&] { return QDir(path).removeRecursively(); }, timeoutMs);
    return gone && dir.remove();  // nothing left: the temporary folder's own removal succeeds
}
