// Which city a game address belongs to.
#pragma once

#include "app/CityTable.h"

#include <string>
#include <string_view>

// Base URL of the city whose key occurs in `locationUrl`; when several occur the one tested last
// wins; empty when none does.
[[nodiscard]] std::string CityBaseUrlFor(std::string_view locationUrl, const CityTable& table);
