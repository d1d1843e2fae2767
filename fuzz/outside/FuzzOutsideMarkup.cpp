// Any bytes through the outside-markup sanitiser: no crash, no leak, and what comes out holds no
// script, no handler, no style and no address of another scheme than http or https, as the
// engine would parse it inside a cell of the page.
#include "OutsideMarkupCheck.h"
#include "browser/LegacyMarkup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string out =
        SanitizeOutsideMarkup(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const std::string bad = markupcheck::UnsafePart(out); !bad.empty()) {
        std::fprintf(stderr, "unsafe %s in: %s\n", bad.c_str(), out.c_str());
        std::abort();
    }
    return 0;
}
