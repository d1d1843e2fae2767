// Any bytes as the chat page to save: the one-pass rewrite gives what the literal step-by-step
// rewrite gives (on inputs small enough for the literal one), and the saved lines all end in
// CR LF.
#include "chat/ChatLog.h"
#include "chat/ReferenceChatLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string capital = "http://capitalcity.game.example/";
    const std::string saved = RewriteChatLog(page, capital);
    if (size <= 2048 && saved != chatref::RewriteChatLog(page, capital))
        std::abort();
    const std::string lines = CrLfLines(saved);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if ((lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n')) ||
            (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')))
            std::abort();
    if (!saved.empty() && lines.size() < 2)
        std::abort();
    return 0;
}
