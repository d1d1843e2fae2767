// The calculator behind BD1dll: one characteristic of a character information page.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "talvik/ItemTable.h"

namespace talvik {

// The rows of ItemTable whose image path occurs in the page (each row once).
[[nodiscard]] std::bitset<kItemCount> ItemsShown(std::string_view page);

// The strength the page shows between "Сила:" and "<BR>Ловкость:"; 0 when that text is not a
// decimal integer (a marker missing, or anything else there).
[[nodiscard]] std::int32_t ReadStrength(std::string_view page);

[[nodiscard]] const StrengthBand& BandOf(std::int32_t strength);

// The value the key names for the page; 0 for an unknown key.
[[nodiscard]] std::int32_t Calculate(std::string_view page, std::string_view key);

}  // namespace talvik
