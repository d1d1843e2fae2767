// The Base64 packing of the configuration file: 72-character lines of four-character groups.
// Byte-compatible with every config.ex the program has written, read-buffer quirk included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace config_base64 {  // Base64Unit

// Bytes 0..2 (lowest first) are up to three data bytes in file order; byte 3 is the count of
// valid data bytes (0..3).
using GroupValue = std::uint32_t;

[[nodiscard]] constexpr GroupValue MakeGroup(unsigned char b0, unsigned char b1, unsigned char b2,
                                             unsigned count) {
    return GroupValue(b0) | GroupValue(b1) << 8 | GroupValue(b2) << 16 | GroupValue(count) << 24;
}
[[nodiscard]] constexpr unsigned char GroupByte(GroupValue g, int i) {
    return static_cast<unsigned char>(g >> (8 * i));
}
[[nodiscard]] constexpr unsigned GroupCount(GroupValue g) {
    return g >> 24;
}

// Four characters; all three byte positions always feed the characters, then the last
// 3 - count characters become "=".
[[nodiscard]] std::string EncodeGroup(GroupValue group);

// Four characters in (a shorter piece counts as padded with "="); "=" is 0, a character outside
// the alphabet is 63.
[[nodiscard]] GroupValue DecodeGroup(std::string_view chars);

// The stored form of `plain`: the read loop of three-byte reads into a buffer that keeps the old
// bytes after a short read, the group of the last (short) read always appended, 72-character
// lines each ended by CR LF, the last line written even when empty.
[[nodiscard]] std::string Pack(std::string_view plain);

// The plain bytes of a stored form. Lines may end in CR LF or LF; any bytes are accepted.
[[nodiscard]] std::string Unpack(std::string_view stored);

}  // namespace config_base64
