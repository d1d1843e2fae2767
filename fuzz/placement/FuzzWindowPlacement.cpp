// Any bytes as the window/geometry or w2/geometry value of settings.ini: the reader never fails,
// what it accepts writes back the same, and the placed window is wholly on its screen.
#include "app/WindowPlacement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto saved =
        placement::ParseGeometry(std::string(reinterpret_cast<const char*>(data), size));
    if (!saved)
        return 0;
    if (placement::ParseGeometry(placement::GeometryText(*saved)) != saved)
        std::abort();
    const std::vector<placement::Rect> screens = {{0, 0, 1280, 1000}, {-1920, 0, 1920, 1080}};
    const auto r = placement::PlaceOnScreens(*saved, screens);
    if (!r)
        std::abort();
    bool onOne = false;
    for (const auto& s : screens)
        onOne = onOne || (r->x >= s.x && r->y >= s.y && r->x + r->width <= s.x + s.width &&
                          r->y + r->height <= s.y + s.height && r->width > 0 && r->height > 0);
    if (!onOne)
        std::abort();
    return 0;
}
