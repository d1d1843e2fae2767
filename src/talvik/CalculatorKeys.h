// The keys the hit-strength calculator answers: the item table's columns, then the strength
// band's two. Header-only, so the program's equipment summary names the same keys without
// linking the library's code.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace talvik {

enum Key : std::size_t {
    kMani,
    kPovMin,
    kPovMax,
    kMfKrit,
    kMfProKrit,
    kMfUv,
    kMfProUv,
    kBrGol,
    kBrKorp,
    kBrPoys,
    kBrNog,
    kUmKnife,
    kUmAxe,
    kUmDubina,
    kUmAsword,
    kArt,
    kColumnCount,  // the item table's columns end here
    kSiMin = kColumnCount,
    kSiMax,
    kKeyCount
};

inline constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "mani",      "pov_min",   "pov_max",   "mf_krit", "mf_pro_krit", "mf_uv",
    "mf_pro_uv", "br_gol",    "br_korp",   "br_poys", "br_nog",      "um_knife",
    "um_axe",    "um_dubina", "um_asword", "art",     "si_min",      "si_max"};

}  // namespace talvik
