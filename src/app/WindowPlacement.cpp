/*
 * ParseGeometry accepts a text only as a whole, and GeometryText writes the form it reads.
 * PlaceOnScreens picks the screen with the largest shared area, then limits the size before the
 * position, because the position's range depends on the final size.
 */
#include "app/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace placement {

namespace {

// Parsed coordinates run from -100000 to 99999 and sizes from 1 to 99999, so sums such as x +
// width fit easily in an int.
constexpr int kMaxExtent = 100000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One decimal number in [min, max] between blanks; `text` is advanced past it.
std::optional<int> Number(std::string_view& text, int min, int max) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    long long value = 0;
    // from_chars skips no leading blanks, hence the loop above. The wide type lets a value beyond
    // int be rejected by the range test before it is narrowed.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < min || value > max)
        return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return int(value);
}

std::int64_t Overlap(const Rect& a, const Rect& b) {
    const std::int64_t w =
        std::int64_t(std::min(a.x + a.width, b.x + b.width)) - std::max(a.x, b.x);
    const std::int64_t h =
        std::int64_t(std::min(a.y + a.height, b.y + b.height)) - std::max(a.y, b.y);
    // Rectangles that are apart or only touch give zero or negative sides and count as no overlap;
    // testing both sides keeps two negative ones from multiplying to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<Rect> ParseGeometry(std::string_view text) {
    Rect r;
    int* fields[] = {&r.x, &r.y, &r.width, &r.height};
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the position may be negative, as on a screen to the left of the primary one.
        const bool size = i >= 2;
        const auto n = Number(text, size ? 1 : -kMaxExtent, kMaxExtent - 1);
        if (!n)
            return std::nullopt;
        *fields[i] = *n;
        if (i < 3) {
            if (text.empty() || text.front() != ',')
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    // Anything after the fourth number rejects the text, so "10,20,300,200,5" gives nothing.
    if (!text.empty())
        return std::nullopt;
    return r;
}

std::string GeometryText(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::optional<Rect> PlaceOnScreens(const Rect& saved, const std::vector<Rect>& screens) {
    if (screens.empty())
        return std::nullopt;
    const Rect* best = &screens.front();
    std::int64_t bestOverlap = 0;
    // The comparison is strict, so on equal overlap the earlier screen wins, and with no overlap
    // at all the first one stays.
    for (const Rect& s : screens)
        if (const std::int64_t o = Overlap(saved, s); o > bestOverlap) {
            bestOverlap = o;
            best = &s;
        }
    const Rect& screen = *best;
    Rect r = saved;
    r.width = std::clamp(r.width, 1, std::max(1, screen.width));
    r.height = std::clamp(r.height, 1, std::max(1, screen.height));
    // A window 800 wide saved at x = 1500 on a screen 1920 wide starting at 0 moves to 1120, its
    // right edge on the screen's.
    r.x = std::clamp(r.x, screen.x, screen.x + std::max(0, screen.width - r.width));
    r.y = std::clamp(r.y, screen.y, screen.y + std::max(0, screen.height - r.height));
    return r;
}

}  // namespace placement
