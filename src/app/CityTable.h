// The five game cities and their base URLs (each ends with "/").
#pragma once

#include <array>
#include <string>
#include <string_view>

struct City {
    std::string key;
    std::string baseUrl;
};

// Rows in the order the city keys are tested: angelscity, demonscity, devilscity, capitalcity,
// suncity.
struct CityTable {
    std::array<City, 5> cities;

    [[nodiscard]] static CityTable WithDefaults();
    // Base URL of the city with this key; empty for an unknown key.
    [[nodiscard]] const std::string& BaseUrl(std::string_view key) const;
    [[nodiscard]] const std::string& Capital() const { return BaseUrl("capitalcity"); }
};
