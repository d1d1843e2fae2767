// Windows-1251 text: the single-byte form every page, request and file of the game uses.
// Program texts are std::string of Windows-1251 bytes; Cyrillic literals in the sources are
// UTF-8 and become Windows-1251 at compile time through the `_w` literal below. Where game text
// crosses a boundary it is a cp1251::Text (Cp1251Text.h), made by the `_gt` literal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code point of each byte 0x80..0xFF. 0x98 is unassigned; it keeps its own value so
// the round trip never loses a byte.
inline constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

inline constexpr char kReplacement = '?';

// Unicode code point of one Windows-1251 byte.
constexpr char32_t ToUnicode(unsigned char byte) {
    return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

// Windows-1251 byte of a code point; kReplacement when the code page has none.
constexpr char FromUnicode(char32_t cp) {
    if (cp < 0x80)
        return char(cp);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == cp)
            return char(0x80 + i);
    return kReplacement;
}

// Whether the code page has a byte for the code point (what a field for the game may take).
constexpr bool Representable(char32_t cp) {
    return cp < 0x80 || FromUnicode(cp) != kReplacement;
}

// Decodes one UTF-8 sequence at s[i], advancing i. Malformed input yields U+FFFD and
// advances by one byte, so any bytes are accepted.
constexpr char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size())
            return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const int c = cont(k);
        if (c < 0) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | char32_t(c);
    }
    i += std::size_t(len);
    return cp;
}

// UTF-8 → Windows-1251 (characters outside the code page become '?').
std::string FromUtf8(std::string_view utf8);
// Windows-1251 → UTF-8.
std::string ToUtf8(std::string_view text);

namespace detail {

template <std::size_t N>
struct Utf8Literal {
    char data[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            data[i] = s[i];
    }
    [[nodiscard]] constexpr std::string_view view() const { return {data, N - 1}; }
};

template <Utf8Literal L>
constexpr std::size_t ConvertedLength() {
    std::size_t n = 0;
    const auto v = L.view();
    for (std::size_t i = 0; i < v.size(); ++n)
        NextUtf8(v, i);
    return n;
}

template <Utf8Literal L>
constexpr auto Convert() {
    std::array<char, ConvertedLength<L>() + 1> out{};
    const auto v = L.view();
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.size();)
        out[n++] = FromUnicode(NextUtf8(v, i));
    return out;
}

// One static array per distinct literal, filled by the compiler.
template <Utf8Literal L>
inline constexpr auto kConverted = Convert<L>();

}  // namespace detail

}  // namespace cp1251

// "Рюкзак"_w is the Windows-1251 std::string of that text; "Рюкзак"_wv a string_view of it.
template <cp1251::detail::Utf8Literal L>
std::string operator""_w() {
    constexpr auto& a = cp1251::detail::kConverted<L>;
    return std::string(a.data(), a.size() - 1);
}

template <cp1251::detail::Utf8Literal L>
constexpr std::string_view operator""_wv() {
    constexpr auto& a = cp1251::detail::kConverted<L>;
    return std::string_view(a.data(), a.size() - 1);
}
