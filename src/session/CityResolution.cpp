/*
 * Tests each city key as a plain substring, without stopping at a match.
 */
#include "session/CityResolution.h"

std::string CityBaseUrlFor(std::string_view locationUrl, const CityTable& table) {
    std::string result;
    for (const auto& c : table.cities)
        if (locationUrl.find(c.key) != std::string_view::npos)
            result = c.baseUrl;
    return result;
}
