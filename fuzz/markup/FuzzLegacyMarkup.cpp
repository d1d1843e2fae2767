// Any bytes through the legacy serialiser: no crash, no leak, and always one root element.
#include "browser/LegacyMarkup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string out =
        ToLegacyMarkup(std::string_view(reinterpret_cast<const char*>(data), size));
    if (out.rfind("<HTML", 0) != 0 || out.size() < 7 ||
        out.compare(out.size() - 7, 7, "</HTML>") != 0)
        std::abort();
    return 0;
}
