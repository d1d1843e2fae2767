// Alerts for private messages: a message to the logged-in character while the main window is
// not active raises a desktop notification with its sender and text (chat/notifyPrivate) and,
// when chosen, the alarm sound (chat/privateSound); the tray icon shows that unread private
// messages wait until the main window is activated.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <string>

class QWidget;
struct ProgramSettings;

struct PrivateAlertOutputs {
    std::function<bool()> mainWindowActive;
    std::function<void(const QString& title, const QString& text)> notify;
    // Plays the alarm sound and returns when it has ended; runs on a worker.
    std::function<void()> playSound;
    std::function<void(bool unread)> markUnread;
};

class PrivateAlerts : public QObject {
    Q_OBJECT
public:
    // `mainWindow`'s activation clears the unread marker.
    PrivateAlerts(const ProgramSettings& settings, QWidget* mainWindow, PrivateAlertOutputs outputs,
                  QObject* parent = nullptr);
    ~PrivateAlerts() override;

    // Sender and text in Windows-1251.
    void OnPrivateMessage(const std::string& sender, const std::string& text);
    [[nodiscard]] bool Unread() const { return m_unread; }
    // The sound still playing has ended (tests).
    bool WaitForSound(int ms) { return m_sound.waitForDone(ms); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUnread(bool unread);

    const ProgramSettings& m_settings;
    PrivateAlertOutputs m_outputs;
    QThreadPool m_sound;
    bool m_unread = false;
};
