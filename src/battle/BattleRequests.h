// The addresses and form bodies of the battle tools. Names, logins, battle ids and chat text go
// into URLs percent-encoded in Windows-1251.
#pragma once

#include <string>
#include <string_view>

// base + "inf.pl?short=1&login=" + login.
[[nodiscard]] std::string BattleLookupUrl(std::string_view base, std::string_view login);
// base + "logs.pl?log=" + battle id.
[[nodiscard]] std::string BattleLogUrl(std::string_view base, std::string_view battleId);
// The chat request for the private box's text: its first character (the blank before the first
// tag) is dropped; no "+" run is added.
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
