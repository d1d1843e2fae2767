/*
 * Turns the address of a battle log into that of the chosen analyzer, or into an empty string for
 * no redirect. Addresses already at an analyzer are turned away first; then the city table is
 * searched for a log prefix, and the id behind it goes to AnalyzerTarget with that city's log
 * base.
 */
#include "w2/BattleLogRedirect.h"

#include "app/CityTable.h"

namespace {

bool StartsWith(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

// One of the three targets below: with short analyzer hosts a target could hold a city prefix
// early enough to match again.
bool IsAnalyzerTarget(std::string_view address, const CityTable& cities, const std::string& shBase,
                      const std::string& darclanBase) {
    if (StartsWith(address, darclanBase + std::string(kDarclanAnalyzerPath)))
        return true;
    if (StartsWith(address, shBase + std::string(kShAnalyzerPath)))
        return true;
    for (const City& c : cities.cities)
        if (StartsWith(address, c.baseUrl + "logs.pl?analiz="))
            return true;
    return false;
}

}  // namespace

std::string RedirectBattleLog(std::string_view addressField, const CityTable& cities,
                              int analyzerChoice, const std::string& shBase,
                              const std::string& darclanBase) {
    if (IsAnalyzerTarget(addressField, cities, shBase, darclanBase))
        return {};
    // The whole prefix has to fit in here: one of 40 characters can start no later than offset 17.
    const std::string_view head = addressField.substr(0, 57);
    std::string logId, logBase;
    bool found = false;
    for (const City& c : cities.cities) {
        const std::string prefix = c.baseUrl + "logs.pl?log=";
        const std::size_t p = head.find(prefix);
        if (p == std::string_view::npos)
            continue;
        // Cut from the full address, not from head, so an id may run past character 57.
        logId = std::string(addressField.substr(p + prefix.size(), 99));
        logBase = c.baseUrl + "logs.pl?";
        found = true;
    }
    if (!found)
        return {};
    return AnalyzerTarget(analyzerChoice, logBase, logId, shBase, darclanBase);
}
