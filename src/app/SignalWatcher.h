// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the UI thread (self-pipe), so the program
// closes the same orderly way as from its close box.
#pragma once

#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};
