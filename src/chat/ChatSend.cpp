#include "chat/ChatSend.h"

#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"

void SendToChat(Browser& chat, ShellContext& ctx, const std::string& url) {
    // The query holds the message (private ones too): the log names only the script.
    const std::string script = url.substr(0, url.find('?'));
    chat.NavigateReporting(
        cp1251::Text::FromBytes(url), [&ctx, script](const RequestReport& report) {
            if (report.end == RequestReport::End::Failed)
                ctx.LogError("Ошибка связи (чат): "_w + script + ": " + report.reason.bytes());
        });
}
