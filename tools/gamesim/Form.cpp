/*
 * Converts between the game's Windows-1251 bytes and UTF-8 text, and looks up decoded parameters.
 * Decoding undoes the escapes first and the charset second; UrlPart runs the other way. Lookups
 * scan the list from the front, so pairs appended later lose to earlier ones with the same key.
 */
#include "Form.h"

#include <charconv>

#include "common/Cp1251.h"
#include "common/Text.h"

namespace gamesim {

std::vector<Param> ParseForm(std::string_view raw) {
    std::vector<Param> out;
    for (const text::FormPair& pair : text::ParseForm(raw))
        out.push_back({cp1251::ToUtf8(pair.name), cp1251::ToUtf8(pair.value)});
    return out;
}

std::string DecodeForm(std::string_view raw) {
    return cp1251::ToUtf8(text::FormDecode(raw));
}

std::string RawToUtf8(std::string_view raw) {
    return cp1251::ToUtf8(raw);
}

bool Params::Has(std::string_view key) const {
    for (const Param& p : m_list)
        if (p.key == key)
            return true;
    return false;
}

std::string Params::Get(std::string_view key) const {
    for (const Param& p : m_list)
        if (p.key == key)
            return p.value;
    return {};
}

std::optional<int> Params::NumberedKey(std::string_view prefix) const {
    for (const Param& p : m_list) {
        std::string_view k = p.key;
        // With prefix "level", the keys "level" and "levelup" are passed over and the scan goes
        // on; so is a number too large for int.
        if (k.size() <= prefix.size() || k.substr(0, prefix.size()) != prefix)
            continue;
        k.remove_prefix(prefix.size());
        int n = 0;
        const auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), n);
        if (ec == std::errc() && end == k.data() + k.size())
            return n;
    }
    return std::nullopt;
}

std::string UrlPart(std::string_view utf8) {
    return text::PercentEncode(cp1251::FromUtf8(utf8));
}

long long WholeNumber(std::string_view s, long long fallback) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Requiring the parse to reach the end turns "12a" into the fallback; empty or out-of-range
    // text gives it too.
    return ec == std::errc() && end == s.data() + s.size() ? n : fallback;
}

}  // namespace gamesim
