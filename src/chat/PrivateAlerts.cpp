#include "chat/PrivateAlerts.h"

#include "app/ProgramSettings.h"
#include "common/QtText.h"

#include <QEvent>
#include <QWidget>

namespace {
// The sound gives up waiting for its end after this long at program end.
constexpr int kSoundEndMs = 60000;
}  // namespace

PrivateAlerts::PrivateAlerts(const ProgramSettings& settings, QWidget* mainWindow,
                             PrivateAlertOutputs outputs, QObject* parent)
    : QObject(parent), m_settings(settings), m_outputs(std::move(outputs)) {
    setObjectName(QStringLiteral("PrivateAlerts"));
    m_sound.setMaxThreadCount(1);
    if (mainWindow)
        mainWindow->installEventFilter(this);
}

PrivateAlerts::~PrivateAlerts() {
    m_sound.waitForDone(kSoundEndMs);
}

void PrivateAlerts::OnPrivateMessage(const std::string& sender, const std::string& text) {
    if (m_outputs.mainWindowActive && m_outputs.mainWindowActive())
        return;  // the player sees the chat
    SetUnread(true);
    if (!m_settings.chatNotifyPrivate)
        return;
    if (m_outputs.notify)
        m_outputs.notify(QStringLiteral("Личное сообщение от ") + ToQString(sender),
                         ToQString(text));
    // One sound at a time: messages that come while it plays do not queue more.
    if (m_settings.chatPrivateSound && m_outputs.playSound && m_sound.activeThreadCount() == 0)
        m_sound.start(m_outputs.playSound);
}

bool PrivateAlerts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        SetUnread(false);
    return QObject::eventFilter(watched, event);
}

void PrivateAlerts::SetUnread(bool unread) {
    if (unread == m_unread)
        return;
    m_unread = unread;
    if (m_outputs.markUnread)
        m_outputs.markUnread(unread);
}
