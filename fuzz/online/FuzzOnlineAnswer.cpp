// Any bytes as an answer to an acquaintance check (split at the first NUL: the page address,
// then the page text): the address reader and the pass take it, and an answer fills an item
// only for the name its own check carried.
#include "monitors/OnlineCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    const std::string_view url = input.substr(0, nul);
    const std::string_view text =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    (void)online::ParseCheckUrl(url);
    (void)online::IsOnlineAnswer(text);
    const auto entryName = [](int entry) { return "Друг " + std::to_string(entry); };
    online::OnlinePass pass;
    const auto sent = pass.Next(entryName, "http://capitalcity.game.example/", [] { return "7"; });
    if (!sent)
        std::abort();
    const bool filled = pass.Answer(url, text, entryName);
    if (filled && (url != sent->url || pass.Items()[sent->entry] != sent->name))
        std::abort();
    return 0;
}
