#include "chat/ChatRequests.h"

#include "common/Cp1251.h"
#include "common/Text.h"

std::optional<ChatRgb> ChatColourRgb(std::string_view name) {
    for (const auto& c : kChatColours)
        if (name == c.name)
            return c.rgb;
    return std::nullopt;
}

std::string PhraseUrl(std::string_view base, std::string_view colour, std::string_view text,
                      std::string_view plusRun) {
    std::string url(base);
    url += "ch.pl?color=";
    url += text::PercentEncode(colour);
    url += "&sys=&om=&lid=&text=";
    url += text::PercentEncode(text);
    url += plusRun;
    return url;
}

std::string ChatSendRun::Send(std::string_view base, std::string_view colour,
                              std::string_view text) {
    m_plusRun += '+';
    m_lastPhrase = std::string(text);
    std::string url = PhraseUrl(base, colour, m_lastPhrase, m_plusRun);
    if (++m_sendCount >= kCycle) {
        m_sendCount = 0;
        m_plusRun.clear();
    }
    return url;
}

std::string ChatShowUrl(std::string_view base, std::string_view cacheBuster) {
    std::string url(base);
    url += "ch.pl?show=";
    url += cacheBuster;
    url += "&sys=0&om=1&lid=0";
    return url;
}

std::string RepeatCaption(int minutes) {
    std::string caption = "Автоматическое повторение фраз"_w;
    if (minutes != 0)
        caption += " (" + std::to_string(minutes) + ")";
    return caption;
}
