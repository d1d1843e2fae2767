/*
 * Fills the rows from one key list and looks a base URL up by exact, case-sensitive comparison.
 */
#include "app/CityTable.h"

CityTable CityTable::WithDefaults() {
    CityTable t;
    const char* keys[] = {"angelscity", "demonscity", "devilscity", "capitalcity", "suncity"};
    for (std::size_t i = 0; i < t.cities.size(); ++i)
        t.cities[i] = {keys[i], std::string("http://") + keys[i] + ".game.example/"};
    return t;
}

const std::string& CityTable::BaseUrl(std::string_view key) const {
    // Static, so the reference returned for an unknown key outlives the call.
    static const std::string kEmpty;
    for (const auto& c : cities)
        if (c.key == key)
            return c.baseUrl;
    return kEmpty;
}
