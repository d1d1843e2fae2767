/*
 * Converts between the configuration's plain bytes and their stored Base64 text. Pack cuts the
 * bytes into threes and has EncodeGroup turn each into four characters; Unpack cuts every line
 * into fours and has DecodeGroup reverse it. The count inside each GroupValue tells real bytes
 * from filler, so the filler that Pack encodes is dropped again on reading.
 */
#include "app/ConfigBase64.h"

namespace config_base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 72;

unsigned CharValue(char c) {
    if (c == '=')
        return 0;
    const auto p = kAlphabet.find(c);
    return p == std::string_view::npos ? 63u : unsigned(p);
}

}  // namespace

std::string EncodeGroup(GroupValue group) {
    const std::uint32_t bits = std::uint32_t(GroupByte(group, 0)) << 16 |
                               std::uint32_t(GroupByte(group, 1)) << 8 | GroupByte(group, 2);
    std::string out(4, '=');
    for (int k = 0; k < 4; ++k)
        out[std::size_t(k)] = kAlphabet[(bits >> (18 - 6 * k)) & 63];
    // A count of 0 still leaves the first character standing, as in "A===" for three zero bytes.
    const unsigned count = GroupCount(group);
    if (count < 3)
        for (unsigned k = 0; k < 3 - count; ++k)
            out[3 - k] = '=';
    return out;
}

GroupValue DecodeGroup(std::string_view chars) {
    unsigned char bytes[3] = {0, 0, 0};
    unsigned count = 0;
    unsigned acc = 0;
    int nbits = 0;
    int index = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const char c = k < chars.size() ? chars[k] : '=';
        const unsigned v = CharValue(c);
        for (int bit = 5; bit >= 0; --bit) {
            acc = (acc << 1) | ((v >> bit) & 1u);
            if (++nbits == 8) {
                // A byte is valid only if the character completing it is not '='. In "QQ==" the
                // second character completes byte 0, so the count is 1.
                if (c == '=') {
                    bytes[index] = 0;
                } else {
                    bytes[index] = static_cast<unsigned char>(acc);
                    count = unsigned(index) + 1;
                }
                ++index;
                acc = 0;
                nbits = 0;
            }
        }
    }
    return MakeGroup(bytes[0], bytes[1], bytes[2], count);
}

std::string Pack(std::string_view plain) {
    std::string out;
    out.reserve(plain.size() / 3 * 4 + plain.size() / 54 * 2 + 8);
    std::string line;
    // Must stay outside the loop, since leftover bytes shape the output: "ABCD" ends in "RE==",
    // where a cleared buffer would give "RA==".
    unsigned char buffer[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (;;) {
        std::size_t got = 0;
        while (got < 3 && pos < plain.size())
            buffer[got++] = static_cast<unsigned char>(plain[pos++]);
        line += EncodeGroup(MakeGroup(buffer[0], buffer[1], buffer[2], unsigned(got)));
        // Groups add four characters, so the length hits 72 exactly, after 54 bytes.
        if (line.size() == kLineLength) {
            out += line;
            out += "\r\n";
            line.clear();
        }
        // Tested after appending, so "ABC" becomes "QUJD" plus the empty group "Q===".
        if (got != 3)
            break;
    }
    out += line;
    out += "\r\n";
    return out;
}

std::string Unpack(std::string_view stored) {
    std::string out;
    out.reserve(stored.size() / 4 * 3);
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = stored.find('\n', start);
        if (end == std::string_view::npos)
            end = stored.size();
        std::string_view line = stored.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        for (std::size_t p = 0; p < line.size(); p += 4) {
            const GroupValue g = DecodeGroup(line.substr(p, 4));
            for (unsigned i = 0; i < GroupCount(g); ++i)
                out += char(GroupByte(g, int(i)));
        }
        start = end + 1;
    }
    return out;
}

}  // namespace config_base64
