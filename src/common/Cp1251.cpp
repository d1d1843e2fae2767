/*
 * Converts whole strings between UTF-8 and Windows-1251 at run time. Decoding goes through
 * NextUtf8 and a reverse lookup table, encoding through ToUnicode and hand-built UTF-8 bytes.
 */
#include "common/Cp1251.h"

namespace cp1251 {

namespace {

// Reverse table for the high half, built once: code point → byte.
struct ReverseTable {
    std::array<char, 0x2200> bytes{};  // every code point of the table is below U+2200
    ReverseTable() {
        // Code points without a byte must read as '?', so the fill comes first. Then U+0410, at
        // index 64, gets byte 0xC0.
        bytes.fill(kReplacement);
        for (std::size_t i = 0; i < kHighHalf.size(); ++i)
            bytes[kHighHalf[i]] = char(0x80 + i);
    }
};

char FastFromUnicode(char32_t cp) {
    static const ReverseTable table;
    if (cp < 0x80)
        return char(cp);
    return cp < table.bytes.size() ? table.bytes[cp] : kReplacement;
}

}  // namespace

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // NextUtf8 moves i on by at least one byte, so the loop ends on malformed input too.
    for (std::size_t i = 0; i < utf8.size();)
        out += FastFromUnicode(NextUtf8(utf8, i));
    return out;
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const char32_t cp = ToUnicode(static_cast<unsigned char>(c));
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            // Byte 0xC0 is U+0410 and becomes 0xD0 0x90.
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace cp1251
