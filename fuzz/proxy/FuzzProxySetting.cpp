// Any bytes as the network/proxy value of settings.ini: the parser never fails, and what it
// accepts is a plain host (no space, control character, user part or path), a port in range,
// and a curl address made of them.
#include "net/ProxySetting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool Plain(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '@' || c == '\x7f')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto proxy = ParseProxySetting(std::string(reinterpret_cast<const char*>(data), size));
    if (!proxy || proxy->kind == ProxySetting::Kind::None)
        return 0;
    if (proxy->host.empty() || proxy->port < 1 || proxy->port > 65535 ||
        proxy->host.find('/') != std::string::npos || !Plain(proxy->host) ||
        !Plain(proxy->CurlUrl()))
        std::abort();
    return 0;
}
