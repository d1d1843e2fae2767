// The library's own compile-time Windows-1251 form of its few Cyrillic markers: it shares no
// code with the program. Only ASCII and the Russian letters occur in them; anything else does
// not compile.
#pragma once

#include <cstddef>
#include <string_view>

namespace talvik {

template <std::size_t N>
struct Cp1251Literal {
    char data[N]{};
    std::size_t size = 0;

    consteval Cp1251Literal(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            const auto b0 = static_cast<unsigned char>(utf8[i]);
            if (b0 < 0x80) {
                data[size++] = char(b0);
                ++i;
                continue;
            }
            if ((b0 != 0xD0 && b0 != 0xD1) || i + 2 >= N)
                throw "unsupported character";
            const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
            const unsigned cp = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
            if (cp >= 0x410 && cp <= 0x44F)
                data[size++] = char(0xC0 + (cp - 0x410));
            else if (cp == 0x401)
                data[size++] = char(0xA8);
            else if (cp == 0x451)
                data[size++] = char(0xB8);
            else
                throw "unsupported character";
            i += 2;
        }
    }

    [[nodiscard]] constexpr std::string_view view() const { return {data, size}; }
};

}  // namespace talvik
