// "Save окно чата...": the next chat page WebChat completes while a login is known is saved as
// logchat.htm in the program folder, its script code cut out and its images made absolute.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class Browser;
struct ShellContext;

class ChatLogSaver : public QObject {
    Q_OBJECT
public:
    // `currentLogin`: the login last sent by the authorization, empty before the first.
    ChatLogSaver(ShellContext& ctx, Browser& chat, std::function<std::string()> currentLogin,
                 QObject* parent);

    void SaveChatWindow();     // N39Click
    void SaveShownChatPage();  // WebChatDocumentComplete

    [[nodiscard]] bool ChatSaveRequested() const { return m_chatSaveRequested; }

signals:
    // After each save: the file written, or why it could not be (for the status line).
    void SaveReported(const QString& text);

private:
    ShellContext& m_ctx;
    Browser& m_chat;
    std::function<std::string()> m_currentLogin;
    bool m_chatSaveRequested = false;
};
