// The battle-log analyzers of the settings panel's "Анализатор лога:" and the address each one
// opens for a battle log. W2's redirect and the battle-log link share them.
#pragma once

#include <string>
#include <string_view>

// Analyzer choice as the settings panel numbers it (configuration line 67).
enum AnalyzerChoice {
    kAnalyzerNone = 0,
    kAnalyzerSH = 1,
    kAnalyzerDarclan = 2,
    kAnalyzerBK = 3,
    kAnalyzerOff = 4
};

inline constexpr std::string_view kDarclanAnalyzerPath = "cgi-bin/analizator.pl?Log=";
inline constexpr std::string_view kShAnalyzerPath = "logs/?bkurl=";

// The analyzer's address for battle `id` of the city whose log script is `logScript` (its base
// URL + "logs.pl?"): the SH or Darclan analyzer with the log's address, or the city's own
// analysis page; empty for "Нет" and no choice. `shBase` and `darclanBase` end with "/".
[[nodiscard]] std::string AnalyzerTarget(int choice, std::string_view logScript,
                                         std::string_view id, std::string_view shBase,
                                         std::string_view darclanBase);
