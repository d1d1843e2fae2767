#include "chat/ChatSend.h"

#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"

#include <algorithm>

void LimitChatAnswerTime(ShellContext& ctx) {
    const int seconds = std::clamp(ctx.settings.httpTotalTimeout, 0, 24 * 3600);
    ctx.webChat.SetAnswerTimeout(seconds * 1000, "Сервер игры не отвечает"_w);
}

void SendToChat(ShellContext& ctx, const std::string& url) {
    // The query holds the message (private ones too): the log names only the script.
    const std::string script = url.substr(0, url.find('?'));
    ctx.webChat.NavigateReporting(url, [&ctx, script](const RequestReport& report) {
        if (report.end == RequestReport::End::Failed)
            ctx.LogError("Ошибка связи (чат): "_w + script + ": " + report.reason);
    });
}
