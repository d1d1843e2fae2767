/*
 * Composes request texts from its arguments alone, keeping no state. Values are encoded as they
 * are joined to an address, while chat text is first flattened to one line.
 */
#include "battle/BattleRequests.h"

#include "app/AnalyzerTargets.h"
#include "chat/ChatRequests.h"
#include "common/Text.h"

namespace {

// Only `value` is encoded; `a` and `b` go in as they are and must already be valid address text.
std::string Join(std::string_view a, std::string_view b, std::string_view value) {
    std::string url(a);
    url += b;
    url += text::PercentEncode(value);
    return url;
}

}  // namespace

std::string BattleLookupUrl(std::string_view base, std::string_view login) {
    return Join(base, "inf.pl?short=1&login=", login);
}

std::string BattleLogUrl(std::string_view base, std::string_view battleId) {
    return Join(base, "logs.pl?log=", battleId);
}

// For example, " private [A] hi\r\nyo" becomes "private [A] hi yo".
std::string ChatInBattleText(std::string_view boxText) {
    std::string out;
    out.reserve(boxText.size());
    for (std::size_t i = 0; i < boxText.size(); ++i) {
        const char c = boxText[i];
        if (c == '\r' && i + 1 < boxText.size() && boxText[i + 1] == '\n')
            continue;  // the LF that follows makes the one blank
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    // Runs after the line breaks are replaced, so a leading break is dropped too, but never more
    // than one blank.
    if (!out.empty() && out.front() == ' ')
        out.erase(0, 1);
    return out;
}

std::string ChatInBattleUrl(std::string_view base, std::string_view colour,
                            std::string_view boxText) {
    return PhraseUrl(base, colour, ChatInBattleText(boxText), {});
}

std::string BattleLogLink(int analyzerChoice, std::string_view base, std::string_view battleId,
                          const AnalyzerSites& sites) {
    if (analyzerChoice == kAnalyzerOff)
        return BattleLogUrl(base, battleId);
    // "БК" opens the city's own analysis, the address W2's redirect gives for that choice.
    return AnalyzerTarget(analyzerChoice, std::string(base) + "logs.pl?",
                          text::PercentEncode(battleId), sites.sh, sites.darclan);
}

// Nothing is encoded: "fiz" and "123" give "level=fiz&tmp=123".
std::string FightApplicationBody(std::string_view level, std::string_view number) {
    std::string body = "level=";
    body += level;
    body += "&tmp=";
    body += number;
    return body;
}
