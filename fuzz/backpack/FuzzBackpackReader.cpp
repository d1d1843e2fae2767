// Any bytes as the inventory page: the reader never fails and keeps to its limits.
#include "equipment/BackpackReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BackpackPage page =
        ReadBackpackPage(std::string_view(reinterpret_cast<const char*>(data), size));
    if (page.items.size() > kBackpackEntries || (!page.hasBackpack && !page.weight.empty()))
        std::abort();
    return 0;
}
