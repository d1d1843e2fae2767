// Position arithmetic on Windows-1251 texts in the game's own counting: positions start at 1,
// 0 means "not found". Parsers work with offsets into one text instead of cutting it apart,
// so a scan stays linear.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// 1-based position of the first `needle` in `hay` at or after 1-based `from`; 0 when absent.
[[nodiscard]] inline std::size_t Pos(std::string_view needle, std::string_view hay,
                                     std::size_t from = 1) {
    if (from == 0)
        from = 1;
    if (from > hay.size() + 1)
        return 0;
    const auto p = hay.find(needle, from - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

[[nodiscard]] inline bool Contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// The `count` characters from 1-based `start`: empty when count <= 0, start below 1 counts as 1,
// stops at the end of the text.
[[nodiscard]] inline std::string_view Copy(std::string_view s, long long start, long long count) {
    if (count <= 0)
        return {};
    if (start < 1)
        start = 1;
    if (static_cast<unsigned long long>(start) > s.size())
        return {};
    return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

// The text without its first n characters (nothing removed when n <= 0, all when n >= length).
[[nodiscard]] inline std::string_view DropFront(std::string_view s, long long n) {
    if (n <= 0)
        return s;
    if (static_cast<unsigned long long>(n) >= s.size())
        return {};
    return s.substr(static_cast<std::size_t>(n));
}

// Number of non-overlapping occurrences of needle (needle not empty).
[[nodiscard]] inline std::size_t CountOf(std::string_view hay, std::string_view needle) {
    if (needle.empty())
        return 0;
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string_view::npos;
         p = hay.find(needle, p + needle.size()))
        ++n;
    return n;
}

// Strict decimal conversion of a whole text (optional sign, digits, nothing else); throws
// std::invalid_argument otherwise, std::out_of_range beyond 32 bits.
[[nodiscard]] int StrToInt(std::string_view s);

// Percent-encodes a Windows-1251 text for a URL query or a form body: letters, digits and
// "-._~*" stay, every other byte becomes %XX of its Windows-1251 value (a space too), so
// "&", "=", "+" and "%" reach the server as typed.
[[nodiscard]] std::string PercentEncode(std::string_view text);

// Percent-decodes a form value ("+" is a space); malformed escapes stay as they are.
[[nodiscard]] std::string FormDecode(std::string_view text);

// Every byte for which `keep` is false becomes %XX (upper-case hex); the others stay.
[[nodiscard]] std::string PercentEscape(std::string_view text, bool (*keep)(unsigned char));

// Text for HTML content and quoted attribute values, byte by byte (any ASCII-compatible
// encoding): & < > " ' \ become character references, CR and LF spaces.
[[nodiscard]] std::string HtmlEscape(std::string_view text);

// Value of a hexadecimal digit; -1 for any other character.
[[nodiscard]] constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name=value pairs of a form body joined by "&", each side percent-decoded (FormDecode);
// empty pieces are skipped, a piece without "=" has an empty value.
struct FormPair {
    std::string name;
    std::string value;
};
[[nodiscard]] std::vector<FormPair> ParseForm(std::string_view body);

}  // namespace text
