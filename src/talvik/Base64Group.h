// The library's own copy of the configuration store's Base64 group encoder: files it packs
// read back with the program's decoder.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace talvik {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A group value: bytes 0 to 2 (lowest first) hold up to three data bytes in file order, byte 3
// the count of valid ones.
[[nodiscard]] constexpr std::uint32_t MakeGroup(const unsigned char (&bytes)[3], unsigned count) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{count & 0xFFu} << 24;
}

// Four characters for every group: all three byte positions are encoded, whatever the count,
// and then the last 3 - count characters become "=". So bits of a byte beyond the count still
// reach the last character that carries data, and a count of 0 gives one character and "===".
[[nodiscard]] constexpr std::array<char, 4> EncodeGroup(std::uint32_t group) {
    std::array<char, 4> out{};
    const std::uint32_t bits =
        (group & 0xFFu) << 16 | (group >> 8 & 0xFFu) << 8 | (group >> 16 & 0xFFu);
    for (int i = 0; i < 4; ++i)
        out[i] = kBase64Alphabet[bits >> (18 - 6 * i) & 0x3Fu];
    const std::uint32_t count = group >> 24;
    if (count < 3)
        for (std::uint32_t i = count + 1; i < 4; ++i)
            out[i] = '=';
    return out;
}

}  // namespace talvik
