#include "talvik/HitStrength.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "talvik/Cp1251Literal.h"

namespace talvik {
namespace {

constexpr Cp1251Literal kStrengthMarker{"Сила:"};
constexpr Cp1251Literal kAgilityMarker{"<BR>Ловкость:"};

constexpr std::string_view kImagePrefix = "i/";
constexpr std::string_view kImageSuffix = ".gif";

constexpr bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::string_view NameOf(std::string_view image) {
    return image.substr(kImagePrefix.size(),
                        image.size() - kImagePrefix.size() - kImageSuffix.size());
}

// Every image path is "i/" + lower-case letters and digits + ".gif". So at any place of a page
// at most one row can start, and it is found by reading the name up to ".gif": one pass over the
// page gives the same rows as a substring search per row.
constexpr bool WellFormed() {
    for (const auto& row : ItemTable) {
        if (!row.image.starts_with(kImagePrefix) || !row.image.ends_with(kImageSuffix) ||
            row.image.size() <= kImagePrefix.size() + kImageSuffix.size())
            return false;
        if (!std::ranges::all_of(NameOf(row.image), IsNameChar))
            return false;
    }
    return true;
}
static_assert(WellFormed());

constexpr std::size_t kLongestName = [] {
    std::size_t n = 0;
    for (const auto& row : ItemTable)
        n = std::max(n, NameOf(row.image).size());
    return n;
}();

// Row numbers ordered by image path, for a binary search.
constexpr auto kByImage = [] {
    std::array<std::uint8_t, kItemCount> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::ranges::sort(order, [](std::uint8_t a, std::uint8_t b) {
        return ItemTable[a].image < ItemTable[b].image;
    });
    return order;
}();

constexpr bool Unique() {
    for (std::size_t i = 1; i < kItemCount; ++i)
        if (ItemTable[kByImage[i - 1]].image == ItemTable[kByImage[i]].image)
            return false;
    return true;
}
static_assert(Unique());

std::optional<std::size_t> RowOf(std::string_view image) {
    const auto it = std::ranges::lower_bound(kByImage, image, {},
                                             [](std::uint8_t r) { return ItemTable[r].image; });
    if (it == kByImage.end() || ItemTable[*it].image != image)
        return std::nullopt;
    return *it;
}

std::size_t Find(std::string_view hay, std::string_view needle) {
    if (hay.size() < needle.size())
        return std::string_view::npos;
    const void* hit = memmem(hay.data(), hay.size(), needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data())
               : std::string_view::npos;
}

// Blanks in front, an optional sign, digits, nothing else, within 32 bits.
std::optional<std::int32_t> ParseDecimal(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
        if (v > std::int64_t{1} << 31)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::bitset<kItemCount> ItemsShown(std::string_view page) {
    std::bitset<kItemCount> shown;
    const char* const b = page.data();
    const std::size_t n = page.size();
    // Every image path has a "/" second; look at each "/" of the page once.
    for (std::size_t from = 1; from < n;) {
        const void* hit = std::memchr(b + from, '/', n - from);
        if (!hit)
            break;
        const std::size_t slash = static_cast<std::size_t>(static_cast<const char*>(hit) - b);
        from = slash + 1;
        if (b[slash - 1] != 'i')
            continue;
        const std::size_t nameStart = slash + 1;
        std::size_t nameEnd = nameStart;
        while (nameEnd < n && nameEnd - nameStart <= kLongestName && IsNameChar(b[nameEnd]))
            ++nameEnd;
        const std::size_t nameLength = nameEnd - nameStart;
        if (nameLength == 0 || nameLength > kLongestName)
            continue;
        if (page.substr(nameEnd, kImageSuffix.size()) != kImageSuffix)
            continue;
        const auto image = page.substr(slash - 1, nameEnd + kImageSuffix.size() - (slash - 1));
        if (const auto row = RowOf(image))
            shown.set(*row);
    }
    return shown;
}

// A text there that is not a decimal integer reads as strength 0 (bands 2 and 5), so a page
// of another shape never fails the caller.
std::int32_t ReadStrength(std::string_view page) {
    const std::size_t p = Find(page, kStrengthMarker.view());
    if (p == std::string_view::npos)
        return 0;
    const std::size_t q = Find(page, kAgilityMarker.view());
    if (q == std::string_view::npos)
        return 0;
    // The marker and the one character after it are skipped.
    const std::size_t start = p + kStrengthMarker.size + 1;
    if (start >= q)
        return 0;
    return ParseDecimal(page.substr(start, q - start)).value_or(0);
}

const StrengthBand& BandOf(std::int32_t strength) {
    for (const auto& band : StrengthBands)
        if (strength >= band.from && strength <= band.to)
            return band;
    return StrengthBands[0];  // not reached: the bands cover every value
}

std::int32_t Calculate(std::string_view page, std::string_view key) {
    if (key == "sila")
        return ReadStrength(page);
    if (key == "si_min")
        return BandOf(ReadStrength(page)).minimum;
    if (key == "si_max")
        return BandOf(ReadStrength(page)).maximum;
    const auto column = std::ranges::find(kColumnKeys, key);
    if (column == kColumnKeys.end())
        return 0;
    const auto c = static_cast<std::size_t>(column - kColumnKeys.begin());
    const auto shown = ItemsShown(page);
    std::int32_t sum = 0;
    for (std::size_t r = 0; r < kItemCount; ++r)
        if (shown[r])
            sum += ItemTable[r].values[c];
    if (c == kArt)
        return sum > 0 ? 1 : 0;
    return sum;
}

}  // namespace talvik
