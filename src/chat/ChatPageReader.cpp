#include "chat/ChatPageReader.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace {

unsigned char Lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
        return static_cast<unsigned char>(c + 0x20);
    if (c == 0xA8)  // Ё
        return 0xB8;
    return c;
}

// The first place of `needle` (ASCII, lower case) in `hay` from `from` on, letter case aside.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    if (needle.empty() || hay.size() < needle.size())
        return std::string_view::npos;
    const auto first = static_cast<unsigned char>(needle[0]);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (Lower(static_cast<unsigned char>(hay[i])) != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && Lower(static_cast<unsigned char>(hay[i + k])) ==
                                        static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One script string literal starting at the quote `s[pos]`; appends its value to `out` and
// returns the place after its closing quote (the end of `s` when it has none).
std::size_t ReadLiteral(std::string_view s, std::size_t pos, std::string& out) {
    const char quote = s[pos];
    std::size_t i = pos + 1;
    while (i < s.size() && s[i] != quote) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[i + 1];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            i += 2;
            continue;
        }
        out += s[i++];
    }
    return i < s.size() ? i + 1 : i;
}

// The value of the call's argument: its string literals joined by "+"; anything else (names,
// numbers) ends it. Returns the place where reading stopped.
std::size_t ReadArgument(std::string_view s, std::size_t pos, std::string& out) {
    std::size_t i = pos;
    for (;;) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size() || (s[i] != '\'' && s[i] != '"'))
            return i;
        i = ReadLiteral(s, i, out);
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '+')
            return i;
        ++i;
    }
}

// A numeric character reference as its Windows-1251 character ('?' outside the code page).
void AppendReference(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += code == 0 ? '?' : static_cast<char>(code);
        return;
    }
    if (code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += '?';
        return;
    }
    std::string utf8;
    if (code < 0x800) {
        utf8 += static_cast<char>(0xC0 | (code >> 6));
    } else {
        utf8 += static_cast<char>(0xE0 | (code >> 12));
        utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
    out += cp1251::FromUtf8(utf8);
}

// Markup to plain text: tags dropped, the usual entities and numeric references decoded.
std::string PlainText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '<') {
            const std::size_t end = s.find('>', i);
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            continue;
        }
        if (c == '&') {
            const std::size_t semi = s.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 8) {
                const std::string_view name = s.substr(i + 1, semi - i - 1);
                std::string_view plain;
                if (name == "amp")
                    plain = "&";
                else if (name == "lt")
                    plain = "<";
                else if (name == "gt")
                    plain = ">";
                else if (name == "quot")
                    plain = "\"";
                else if (name == "apos")
                    plain = "'";
                else if (name == "nbsp")
                    plain = " ";
                if (!plain.empty()) {
                    out += plain;
                    i = semi + 1;
                    continue;
                }
                if (name.size() >= 2 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    std::uint32_t code = 0;
                    bool ok = name.size() > (hex ? 2u : 1u);
                    for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                        const char d = name[k];
                        int v = -1;
                        if (d >= '0' && d <= '9')
                            v = d - '0';
                        else if (hex && d >= 'a' && d <= 'f')
                            v = d - 'a' + 10;
                        else if (hex && d >= 'A' && d <= 'F')
                            v = d - 'A' + 10;
                        ok = v >= 0;
                        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                        ok = ok && code <= 0x10FFFF;
                    }
                    if (ok) {
                        AppendReference(code, out);
                        i = semi + 1;
                        continue;
                    }
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// The value of attribute `name` (lower case, with "=") in the tag text `tag`: quoted or a word.
std::string AttributeValue(std::string_view tag, std::string_view nameEq) {
    const std::size_t at = FindNoCase(tag, nameEq);
    if (at == std::string_view::npos)
        return {};
    std::size_t i = at + nameEq.size();
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const std::size_t end = tag.find(tag[i], i + 1);
        return std::string(
            tag.substr(i + 1, end == std::string_view::npos ? tag.size() - i - 1 : end - i - 1));
    }
    std::size_t end = i;
    while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>')
        ++end;
    return std::string(tag.substr(i, end - i));
}

// The names of the text's "private [Name]" tags.
std::vector<std::string> Addressees(std::string_view text) {
    std::vector<std::string> names;
    constexpr std::string_view kTag = "private [";
    for (std::size_t at = FindNoCase(text, kTag); at != std::string_view::npos;
         at = FindNoCase(text, kTag, at + kTag.size())) {
        const std::size_t open = at + kTag.size();
        const std::size_t close = text.find(']', open);
        if (close == std::string_view::npos)
            break;
        const std::string_view name = Trim(text.substr(open, close - open));
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

// One message of the page; false when it has no time mark or no sender.
bool ReadMessage(std::string_view m, std::string_view login, ChatRecord& r) {
    const std::size_t date = FindNoCase(m, "class=date");
    const std::size_t dateQuoted = FindNoCase(m, "class=\"date\"");
    const std::size_t mark = date < dateQuoted ? date : dateQuoted;
    if (mark == std::string_view::npos)
        return false;
    const std::size_t timeStart = m.find('>', mark);
    if (timeStart == std::string_view::npos)
        return false;
    const std::size_t timeEnd = FindNoCase(m, "</font>", timeStart);
    if (timeEnd == std::string_view::npos)
        return false;
    r.time = std::string(Trim(PlainText(m.substr(timeStart + 1, timeEnd - timeStart - 1))));
    if (r.time.empty())
        return false;
    std::size_t i = timeEnd + 7;
    // The sender: the first bracket outside a tag after the time.
    std::size_t open = std::string_view::npos;
    for (std::size_t k = i; k < m.size(); ++k) {
        if (m[k] == '<') {
            const std::size_t end = m.find('>', k);
            if (end == std::string_view::npos)
                break;
            const std::string_view tag = m.substr(k, end - k + 1);
            if (FindNoCase(tag, "lock.gif") != std::string_view::npos)
                r.isPrivate = true;
            k = end;
            continue;
        }
        if (m[k] == '[') {
            open = k;
            break;
        }
    }
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = m.find(']', open);
    if (close == std::string_view::npos)
        return false;
    r.sender = std::string(Trim(PlainText(m.substr(open + 1, close - open - 1))));
    if (r.sender.empty())
        return false;
    std::string_view rest = m.substr(close + 1);
    const std::size_t font = FindNoCase(rest, "<font");
    if (font != std::string_view::npos) {
        const std::size_t tagEnd = rest.find('>', font);
        const std::string_view tag = rest.substr(
            font, tagEnd == std::string_view::npos ? rest.size() - font : tagEnd - font + 1);
        r.colour = AttributeValue(tag, "color=");
    }
    r.text = std::string(Trim(PlainText(rest)));
    r.addressees = Addressees(r.text);
    if (!r.addressees.empty())
        r.isPrivate = true;
    if (!login.empty())
        for (const std::string& name : r.addressees)
            if (SameCharacter(name, login))
                r.toMe = true;
    return true;
}

}  // namespace

bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<ChatRecord> ReadChatPage(const cp1251::Text& page, std::string_view login) {
    const std::string_view s = page.bytes();
    std::vector<ChatRecord> out;
    std::string value;
    for (std::size_t at = s.find("am("); at != std::string_view::npos; at = s.find("am(", at)) {
        // A call of the function itself, not of one whose name ends in "am".
        const bool own = at == 0 || !(std::isalnum(static_cast<unsigned char>(s[at - 1])) ||
                                      s[at - 1] == '_' || s[at - 1] == '.');
        at += 3;
        if (!own)
            continue;
        value.clear();
        at = ReadArgument(s, at, value);
        const std::string_view v = value;
        std::size_t start = 0;
        while (start < v.size()) {
            std::size_t br = FindNoCase(v, "<br", start);
            const std::size_t end = br == std::string_view::npos ? v.size() : br;
            ChatRecord r;
            if (ReadMessage(v.substr(start, end - start), login, r))
                out.push_back(std::move(r));
            if (br == std::string_view::npos)
                break;
            const std::size_t gt = v.find('>', br);
            start = gt == std::string_view::npos ? v.size() : gt + 1;
        }
    }
    return out;
}

std::string ReadRoomName(const cp1251::Text& onlinePage) {
    const std::string_view s = onlinePage.bytes();
    const std::size_t b = FindNoCase(s, "<b>");
    if (b == std::string_view::npos)
        return {};
    const std::size_t end = FindNoCase(s, "</b>", b + 3);
    if (end == std::string_view::npos)
        return {};
    return std::string(Trim(PlainText(s.substr(b + 3, end - b - 3))));
}
