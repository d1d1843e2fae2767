// The backpack section of the game's inventory page: the weight text of its heading and the items
// the page offers to put on. Works on the page text as DocumentText gives it (legacy markup).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The backpack panel has this many entries; later items are not read.
inline constexpr std::size_t kBackpackEntries = 25;

struct BackpackItem {
    std::string number;  // the value after "n=" in the put-on link
    std::string name;    // the name shown in the encyclopedia link
    std::string code;    // the item code of the encyclopedia link
    friend bool operator==(const BackpackItem&, const BackpackItem&) = default;
};

struct BackpackPage {
    bool hasBackpack = false;  // the page carries the backpack marker; only then is weight set
    std::string weight;
    std::vector<BackpackItem> items;  // at most kBackpackEntries, in page order
    friend bool operator==(const BackpackPage&, const BackpackPage&) = default;
};

// Takes any bytes; a missing marker gives an empty or shortened piece, never a failure.
[[nodiscard]] BackpackPage ReadBackpackPage(std::string_view holderText);
