/*
 * Parses integers, escapes and decodes URL and form text, and escapes HTML. PercentEncode is
 * PercentEscape with a fixed set of kept bytes, and ParseForm cuts a body into pieces before
 * FormDecode sees them. The functions work byte by byte and share no state.
 */
#include "common/Text.h"

#include <charconv>
#include <stdexcept>

namespace text {

int StrToInt(std::string_view s) {
    std::string_view digits = s;
    // std::from_chars takes a minus sign but no plus, so one leading plus is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+')
        throw std::invalid_argument("'" + std::string(s) + "' is not a valid integer value");
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range("'" + std::string(s) + "' is out of range");
    // from_chars stops quietly at the first foreign character: for "12a" it yields 12 with end at
    // the "a", and this check rejects it.
    if (ec != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + std::string(s) + "' is not a valid integer value");
    return value;
}

std::string PercentEscape(std::string_view textIn, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(textIn.size() * 3);
    for (const char ch : textIn) {
        // A plain char may be negative for bytes from 0x80 up, which would spoil the table index
        // below. Byte 0xCF gives 'C' from the high half and 'F' from the low, so "%CF".
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PercentEncode(std::string_view textIn) {
    return PercentEscape(textIn, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~' || c == '*';
    });
}

std::string FormDecode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            // Both digits must lie inside the text: "%41" becomes 'A' (4 * 16 + 1 = 65), while a
            // "%4" at the end is copied as it stands.
            out += ' ';
        } else if (in[i] == '%' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 &&
                   HexDigitValue(in[i + 2]) >= 0) {
            out += char(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

std::vector<FormPair> ParseForm(std::string_view body) {
    std::vector<FormPair> out;
    while (!body.empty()) {
        // Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of its name or
        // value. "a=1&&b" gives a with "1" and b with an empty value.
        const auto amp = body.find('&');
        const std::string_view piece = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (piece.empty())
            continue;
        // Only the first "=" separates: "a=b=c" has the value "b=c".
        const auto eq = piece.find('=');
        FormPair pair{FormDecode(piece.substr(0, eq)), {}};
        if (eq != std::string_view::npos)
            pair.value = FormDecode(piece.substr(eq + 1));
        out.push_back(std::move(pair));
    }
    return out;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input keeps the "&" of an added reference from being escaped again. A
    // CR LF pair becomes two spaces.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\\':
                out += "&#92;";
                break;
            case '\r':
            case '\n':
                out += ' ';
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace text
