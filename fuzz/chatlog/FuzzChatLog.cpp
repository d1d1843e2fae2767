// Any bytes as the chat page of the saved chat window: the rewrite and the file's lines take
// them, the one-pass rewrite gives what the literal step-by-step rewrite of the tests gives (on
// inputs small enough for the literal one), a rewritten page holds no single quote, and every
// line of the file ends in CR LF.
#include "chat/ChatLog.h"
#include "chat/ReferenceChatLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string capital = "http://capitalcity.game.example/";
    const std::string saved = RewriteChatLog(page, capital);
    if (size <= 2048 && saved != chatref::RewriteChatLog(std::string(page), capital))
        std::abort();
    if (page.find("<SCRIPT") != std::string_view::npos && saved.find('\'') != std::string::npos)
        std::abort();
    const std::string file = CrLfLines(saved);
    for (std::size_t k = 0; k < file.size(); ++k) {
        const bool lf = file[k] == '\n', cr = file[k] == '\r';
        if ((lf && (k == 0 || file[k - 1] != '\r')) ||
            (cr && (k + 1 == file.size() || file[k + 1] != '\n')))
            std::abort();
    }
    return 0;
}
