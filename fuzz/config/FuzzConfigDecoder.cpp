// Any bytes as config.ex: the decoder and the line split never fail, no line holds a line
// break, and packing the decoded text again decodes to the same text.
#include "app/ConfigBase64.h"
#include "app/ConfigStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string plain =
        config_base64::Unpack(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& line : ConfigStore::SplitPlain(plain))
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
    if (config_base64::Unpack(config_base64::Pack(plain)) != plain)
        std::abort();
    return 0;
}
