// Any bytes as the page given to the library's C entry BD1dll, with every key it knows and one
// it does not: no failure escapes, and an unknown key answers 0.
#include "talvik/Talvik.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);  // ends at a NUL
    static const char* const keys[] = {"mani",   "pov_min",   "pov_max", "mf_krit",   "mf_pro_krit",
                                       "mf_uv",  "mf_pro_uv", "br_gol",  "br_korp",   "br_poys",
                                       "br_nog", "um_knife",  "um_axe",  "um_dubina", "um_asword",
                                       "art",    "sila",      "si_min",  "si_max"};
    for (const char* key : keys)
        (void)BD1dll(page.c_str(), key);
    if (BD1dll(page.c_str(), "unknown") != 0)
        std::abort();
    (void)BD1dll(nullptr, "mani");
    return 0;
}
