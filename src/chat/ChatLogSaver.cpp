#include "chat/ChatLogSaver.h"

#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "chat/ChatLog.h"
#include "chat/ChatRequests.h"
#include "session/GameNav.h"

ChatLogSaver::ChatLogSaver(ShellContext& ctx, Browser& chat,
                           std::function<std::string()> currentLogin, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_chat(chat), m_currentLogin(std::move(currentLogin)) {
    setObjectName(QStringLiteral("ChatLogSaver"));
    connect(&m_chat, &Browser::DocumentComplete, this, &ChatLogSaver::SaveShownChatPage);
}

void ChatLogSaver::SaveChatWindow() {
    m_chatSaveRequested = true;
    m_chat.Navigate(
        cp1251::Text::FromBytes(ChatShowUrl(m_ctx.nav.CityBaseUrl(), m_ctx.nav.CacheBusterText())));
}

void ChatLogSaver::SaveShownChatPage() {
    // Any page WebChat completes after the request is the one saved, also a phrase's answer.
    if (!m_chatSaveRequested || m_currentLogin().empty())
        return;
    std::string page;
    DocumentText(m_chat, page);
    m_chatSaveRequested = false;
    std::string error;
    const bool saved =
        SaveChatLog(m_ctx.programDir / kChatLogFile, page, m_ctx.nav.Cities().Capital(), &error);
    if (!saved)
        m_ctx.LogError("I/O - " + std::string(kChatLogFile) + ": " + error);
    const QString path = QString::fromStdString((m_ctx.programDir / kChatLogFile).string());
    emit SaveReported(saved ? QStringLiteral("Окно чата сохранено: ") + path
                            : QStringLiteral("Окно чата не сохранено в ") + path +
                                  QStringLiteral(": ") + QString::fromStdString(error));
}
