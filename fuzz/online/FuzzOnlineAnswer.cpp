// Any bytes as an answer to an acquaintance check (split at the first NUL: the address the
// answer is for, then the page text): the pass credits the answer, or counts it as a failed
// check, exactly when the address is the one its check asked, by the literal rule below.
#include "monitors/OnlineCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The rule, spelled out: the fragment cut off, scheme and host in lower case, then every %XX
// escape decoded; two addresses are one when these read the same.
std::string Literal(std::string_view url) {
    std::string s(url.substr(0, url.find('#')));
    const auto scheme = s.find("://");
    const auto hostEnd =
        scheme == std::string::npos ? 0 : std::min(s.find_first_of("/?", scheme + 3), s.size());
    for (std::size_t i = 0; i < hostEnd; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z')
            s[i] = char(s[i] - 'A' + 'a');
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    const std::string_view url = input.substr(0, nul);
    const std::string_view text =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const auto entryName = [](int entry) { return "Друг " + std::to_string(entry); };
    const auto number = [] { return std::string("7"); };
    constexpr std::string_view kCapital = "http://capitalcity.game.example/";
    const bool online = online::IsOnlineAnswer(text);

    online::OnlinePass pass;
    const auto sent = pass.Next(entryName, kCapital, number);
    if (!sent)
        std::abort();
    const bool asked = Literal(url) == Literal(sent->url);
    if (online::SameAddress(sent->url, url) != asked)
        std::abort();
    const bool filled = pass.Answer(url, text, entryName);
    if (filled != (asked && online) || (filled && pass.Items()[sent->entry] != sent->name) ||
        pass.Pending() == asked || pass.Count() != (filled ? 1 : 0))
        std::abort();

    // The same address as a failure: counted (and the first of the pass) only when asked.
    online::OnlinePass failing;
    (void)failing.Next(entryName, kCapital, number);
    if (failing.Fail(url, entryName) != asked || failing.Count() != 0)
        std::abort();

    // The address asked is credited whatever the text says, once.
    online::OnlinePass again;
    const auto r = again.Next(entryName, kCapital, number);
    if (!r || again.Answer(r->url, text, entryName) != online ||
        again.Answer(r->url, text, entryName))
        std::abort();
    return 0;
}
