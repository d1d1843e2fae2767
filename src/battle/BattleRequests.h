// The addresses and form bodies of the battle tools. Names, logins, battle ids and chat text go
// into URLs percent-encoded in Windows-1251.
#pragma once

#include <string>
#include <string_view>

// base + "inf.pl?short=1&login=" + login.
[[nodiscard]] std::string BattleLookupUrl(std::string_view base, std::string_view login);
// base + "logs.pl?log=" + battle id.
[[nodiscard]] std::string BattleLogUrl(std::string_view base, std::string_view battleId);
// The private box's text as it goes to the chat: each line break (CR LF, CR or LF) one blank, and
// a blank in front (the one the first " private [" tag brings) dropped; a text that starts with
// anything else goes whole.
[[nodiscard]] std::string ChatInBattleText(std::string_view boxText);
// The chat request for the private box's text (ChatInBattleText); no "+" run is added.
[[nodiscard]] std::string ChatInBattleUrl(std::string_view base, std::string_view colour,
                                          std::string_view boxText);

struct AnalyzerSites {
    std::string sh;       // ends with "/"
    std::string darclan;  // ends with "/"
};

// What the battle-log link opens in W2 for the analyzer choice (line 67 as a number): Darclan,
// SH, the plain log, the city's own analysis page for "БК"; empty for no choice.
[[nodiscard]] std::string BattleLogLink(int analyzerChoice, std::string_view base,
                                        std::string_view battleId, const AnalyzerSites& sites);

// The fight application's form body for level "fiz", "group" or "haos".
[[nodiscard]] std::string FightApplicationBody(std::string_view level, std::string_view number);
