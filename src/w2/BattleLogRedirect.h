// A battle log that completes in W2 goes on to the log analyzer chosen in the settings.
#pragma once

#include "app/AnalyzerTargets.h"

#include <string>
#include <string_view>

struct CityTable;

// The address W2 goes to for the completed address `addressField`, or empty: a city's base URL
// + "logs.pl?log=" within its first 57 characters makes it a battle log of that city (a later
// city in the table wins). `shBase` and `darclanBase` end with "/". An address that is itself
// one of the analyzer targets is never redirected again.
[[nodiscard]] std::string RedirectBattleLog(std::string_view addressField, const CityTable& cities,
                                            int analyzerChoice, const std::string& shBase,
                                            const std::string& darclanBase);
