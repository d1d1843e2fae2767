// Where a window comes back: its size and position as kept in settings.ini ("x,y,width,height"),
// put on a screen that exists now.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace placement {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// "x,y,width,height" in decimal (blanks around the numbers allowed); nothing for any other text,
// or a size that is not positive or not below 100000.
[[nodiscard]] std::optional<Rect> ParseGeometry(std::string_view text);
[[nodiscard]] std::string GeometryText(const Rect& r);

// `saved` on the screen (of `screens`, their usable areas, the first the primary one) it shares
// the most with, or on the first when it meets none: no larger than that screen and wholly on it.
// Nothing when there is no screen.
[[nodiscard]] std::optional<Rect> PlaceOnScreens(const Rect& saved,
                                                 const std::vector<Rect>& screens);

}  // namespace placement
