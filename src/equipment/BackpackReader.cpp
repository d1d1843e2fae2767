#include "equipment/BackpackReader.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <algorithm>

// The game's counting is "remove the first N characters of the working text" at each step. The
// working text here is always a suffix of the page, so removing is moving one offset forward, and
// every search covers text no earlier search has covered, which keeps the scan linear.

namespace {

constexpr std::string_view kSection = "<!--Рюкзак-->"_wv;
constexpr std::string_view kHeading = "Рюкзак (масса:"_wv;
constexpr std::string_view kHeadingEnd = "</B>";
constexpr std::string_view kPutOn = "надеть"_wv;
constexpr std::string_view kRowEnd = "</FONT><BR>";
constexpr std::string_view kAmp = "amp";
constexpr std::string_view kNumberKey = "n=";
constexpr std::string_view kEncyclopedia = "<A href=\"/encicl/object/";
constexpr std::string_view kCodeEnd = ".html";
constexpr std::string_view kNameStart = "_blank>";
constexpr std::string_view kNameEnd = "</A>";

static_assert(kSection.size() == 13 && kHeading.size() == 14 && kPutOn.size() == 6);
static_assert(kRowEnd.size() == 11 && kEncyclopedia.size() == 24 && kNameStart.size() == 7);

using Count = long long;
constexpr auto npos = std::string_view::npos;

Count Pos(std::string_view needle, std::string_view hay) {
    return static_cast<Count>(text::Pos(needle, hay));
}

// One row that offers "надеть"; a missing marker leaves its piece empty or shortened.
BackpackItem ReadItemRow(std::string_view row) {
    BackpackItem item;
    // Through the first "amp" and the character after it (normally the ";" of "&amp;" before
    // "n=").
    row = text::DropFront(row, Pos(kAmp, row) + 3);
    const Count b = Pos(kNumberKey, row);
    const Count c = Pos(kAmp, row);
    // From after "n=" up to the character before the next "amp" (normally "&").
    item.number = text::Copy(row, b + 2, c - b - 3);
    // Exactly through the encyclopedia marker.
    row = text::DropFront(row, Pos(kEncyclopedia, row) + 23);
    item.code = text::Copy(row, 1, Pos(kCodeEnd, row) - 1);
    const Count f = Pos(kNameStart, row);
    const Count g = Pos(kNameEnd, row);
    item.name = text::Copy(row, f + 7, g - f - 7);
    return item;
}

}  // namespace

BackpackPage ReadBackpackPage(std::string_view page) {
    BackpackPage result;
    if (!text::Contains(page, kSection))
        return result;
    result.hasBackpack = true;

    std::size_t cur = 0;  // the working text is page.substr(cur)
    const auto rest = [&] { return page.substr(cur); };
    const auto dropFront = [&](Count n) {
        if (n > 0)
            cur = std::min(page.size(), cur + static_cast<std::size_t>(n));
    };

    // The heading and the one character after it (normally a space); the weight ends one
    // character before "</B>" (normally ")").
    dropFront(Pos(kHeading, rest()) + 14);
    result.weight = text::Copy(rest(), 1, Pos(kHeadingEnd, rest()) - 2);
    // The section marker and the one character after it. A marker that stood before the heading
    // is gone by now, and then 13 characters go all the same.
    dropFront(Pos(kSection, rest()) + 13);

    // Row by row, in one pass. The game's loop also stops once no "надеть" is left, but from
    // there on no row can hold one, so reading on to the last row end finds nothing more.
    while (result.items.size() < kBackpackEntries) {
        const std::size_t rowEnd = page.find(kRowEnd, cur);
        // Without a row end every further turn drops 11 characters of an empty row, which
        // cannot hold an item: nothing more can be found.
        if (rowEnd == npos)
            break;
        // The row is the E characters from position 1, E being the row end's position.
        const std::size_t e = rowEnd - cur + 1;
        const std::string_view row = page.substr(cur, e);
        if (text::Contains(row, kPutOn))
            result.items.push_back(ReadItemRow(row));
        // The row, its end marker and the one character after it.
        dropFront(static_cast<Count>(e) + 11);
    }
    return result;
}
