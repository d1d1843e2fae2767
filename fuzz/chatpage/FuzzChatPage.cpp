// Any bytes as the game view's chat and online frames: the reader takes them, every line it
// gives has a time and a sender, and a line addressed to the character is a private one.
#include "chat/ChatPageReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto page =
        cp1251::Text::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (const ChatRecord& r : ReadChatPage(page, "demo")) {
        if (r.time.empty() || r.sender.empty() || (r.toMe && !r.isPrivate))
            std::abort();
        if (r.text.size() > size || r.addressees.size() > size)
            std::abort();
    }
    if (ReadRoomName(page).size() > size)
        std::abort();
    return 0;
}
