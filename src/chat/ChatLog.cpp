#include "chat/ChatLog.h"

#include "common/DurableFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kBodyTag = "<body bgcolor=#f2f0f0>";

// The first `marker` in `text` at or after `from`; npos when none. memmem finds a long marker
// without stopping at every occurrence of its first character.
std::size_t Search(std::string_view text, std::size_t from, std::string_view marker) {
    if (from > text.size())
        return std::string_view::npos;
    const void* hit =
        ::memmem(text.data() + from, text.size() - from, marker.data(), marker.size());
    return hit ? std::size_t(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

// The text of steps 1 to 3 as the pieces it is made of: parts of the page and the two tags put in.
// No marker searched here can span two pieces: the cut of step 1 leaves "<font" right after it,
// the link starts with "<l" and ends with ">", and neither "<HEAD>" nor "<BODY>" splits so.
class Pieces {
public:
    struct At {
        std::size_t piece, offset;
    };

    void Append(std::string_view part) { m_list.push_back(part); }
    // The first `marker` in the text, searched piece by piece in order.
    [[nodiscard]] std::optional<At> Find(std::string_view marker) const {
        for (std::size_t k = 0; k < m_list.size(); ++k)
            if (const auto off = Search(m_list[k], 0, marker); off != std::string_view::npos)
                return At{k, off};
        return std::nullopt;
    }
    // Puts `part` in at `at`, after `skip` characters of that piece are dropped there.
    void Insert(At at, std::string_view part, std::size_t skip = 0) {
        const std::string_view whole = m_list[at.piece];
        m_list[at.piece] = whole.substr(0, at.offset);
        m_list.insert(m_list.begin() + std::ptrdiff_t(at.piece) + 1,
                      {part, whole.substr(at.offset + skip)});
    }
    [[nodiscard]] const std::vector<std::string_view>& List() const { return m_list; }

private:
    std::vector<std::string_view> m_list;
};

// Steps 4 to 7 in one pass. Each step reads only the text the step before it leaves, and each
// can be decided with a few characters of state, so the characters flow through the four steps
// one by one:
//   4  drops every "'";
//   5a drops each "+" with the double quote after it: a run of "+" waits, and a double quote
//      takes one "+" of it away (so "++\"\"" vanishes whole, as repeated deletion has it);
//   5b likewise for a double quote with the "+" after it;
//   6  drops every "+" that follows ">" in what is kept;
//   7  puts the base after every double quote that stands before "i/".
// Deleting such pairs until none is left has one result whatever the order, so this is the
// result of the repeated steps.
class RewritePipe {
public:
    explicit RewritePipe(std::string_view base) : m_base(base) {}

    [[nodiscard]] std::string Run(const std::vector<std::string_view>& pieces) {
        // Every character in gives at most one out, but for the bases of step 7, one before
        // each "i/" kept: the text is made in one buffer, never moved to a larger one (but for
        // an "i/" that the deleted characters join, which a page hardly has).
        std::size_t size = 0, images = 0;
        for (std::string_view piece : pieces) {
            size += piece.size();
            for (std::size_t at = Search(piece, 0, "i/"); at != std::string_view::npos;
                 at = Search(piece, at + 2, "i/"))
                ++images;
        }
        m_out.reserve(size + (images + 1) * m_base.size() + 64);
        for (std::string_view piece : pieces) {
            m_in = piece.data();
            m_end = m_in + piece.size();
            Feed();
        }
        for (; m_pluses > 0; --m_pluses)
            Step5b('+');
        for (; m_quotes > 0; --m_quotes)
            Step6('"');
        if (m_image == Image::QuoteI)
            Put('i');
        Flush();
        return std::move(m_out);
    }

private:
    enum class Image { None, Quote, QuoteI };

    static constexpr auto kMarker = [] {
        std::array<bool, 256> m{};
        for (unsigned char c : {'\'', '+', '"', '>'})
            m[c] = true;
        return m;
    }();

    void Feed() {
        while (m_in < m_end) {
            // With every step at rest, plain characters pass through all of them unchanged.
            if (AtRest()) {
                const char* q = m_in;
                while (q < m_end && !kMarker[static_cast<unsigned char>(*q)])
                    ++q;
                Put(m_in, std::size_t(q - m_in));
                m_in = q;
                if (m_in == m_end)
                    break;
            }
            Step4(*m_in++);
        }
    }

    [[nodiscard]] bool AtRest() const {
        return m_pluses == 0 && m_quotes == 0 && !m_afterGt && m_image == Image::None;
    }

    void Step4(char c) {
        if (c != '\'')
            Step5a(c);
    }
    void Step5a(char c) {
        if (c == '+') {
            ++m_pluses;
        } else if (c == '"' && m_pluses > 0) {
            --m_pluses;
        } else {
            for (; m_pluses > 0; --m_pluses)
                Step5b('+');
            Step5b(c);
        }
    }
    void Step5b(char c) {
        if (c == '"') {
            ++m_quotes;
        } else if (c == '+' && m_quotes > 0) {
            --m_quotes;
        } else {
            for (; m_quotes > 0; --m_quotes)
                Step6('"');
            Step6(c);
        }
    }
    void Step6(char c) {
        if (c == '+' && m_afterGt)
            return;
        m_afterGt = c == '>';
        Step7(c);
    }
    void Step7(char c) {
        switch (m_image) {
            case Image::None:
                break;
            case Image::Quote:
                if (c == 'i') {
                    m_image = Image::QuoteI;  // held until the next character shows what it is
                    return;
                }
                break;
            case Image::QuoteI:
                if (c == '/') {
                    Put(m_base.data(), m_base.size());
                    Put("i/", 2);
                    m_image = Image::None;
                    return;
                }
                Put('i');
                break;
        }
        Put(c);
        m_image = c == '"' ? Image::Quote : Image::None;
    }
    // The kept characters gather in a small buffer: one append to the text per buffer full.
    void Put(char c) {
        if (m_held == sizeof m_hold)
            Flush();
        m_hold[m_held++] = c;
    }
    void Put(const char* p, std::size_t n) {
        if (m_held + n > sizeof m_hold) {
            Flush();
            if (n > sizeof m_hold) {
                m_out.append(p, n);
                return;
            }
        }
        std::memcpy(m_hold + m_held, p, n);
        m_held += n;
    }
    void Flush() {
        m_out.append(m_hold, m_held);
        m_held = 0;
    }

    const char* m_in = nullptr;
    const char* m_end = nullptr;
    std::string_view m_base;
    std::string m_out;
    char m_hold[4096];
    std::size_t m_held = 0;
    std::size_t m_pluses = 0;  // step 5a: "+" not yet known to stay
    std::size_t m_quotes = 0;  // step 5b: double quotes not yet known to stay
    bool m_afterGt = false;    // step 6: the last kept character is ">"
    Image m_image = Image::None;
};

}  // namespace

std::string RewriteChatLog(std::string_view page, std::string_view capitalBase) {
    const auto script = page.find("<SCRIPT");
    if (script == std::string_view::npos)
        return std::string(page);

    // 1: the script code before the first message.
    Pieces t;
    const auto font = page.find("<font");
    if (font != std::string_view::npos && font > script) {
        t.Append(page.substr(0, script));
        t.Append(page.substr(font));
    } else {
        t.Append(page);
    }
    // 2: the stylesheet after "<HEAD>", at the very beginning without one.
    std::string link = "<link rel=stylesheet type=\"text/css\" href=\"";
    link += capitalBase;
    link += "i/main.css\">";
    if (const auto head = t.Find("<HEAD>"))
        t.Insert({head->piece, head->offset + 6}, link);
    else
        t.Insert({0, 0}, link);
    // 3
    if (const auto body = t.Find("<BODY>"))
        t.Insert(*body, kBodyTag, 6);
    else
        t.Insert({0, 0}, kBodyTag);
    // 4 to 7, reading the pieces in order: the page is read once.
    std::string out = RewritePipe(capitalBase).Run(t.List());
    // 8: the closing script, from four characters before "top.rld" through its "</SCRIPT>".
    if (const auto rld = Search(out, 0, "top.rld"); rld != std::string::npos) {
        if (const auto end = Search(out, rld, "</SCRIPT>"); end != std::string::npos) {
            const auto from = rld >= 4 ? rld - 4 : 0;
            out.erase(from, end + 9 - from);
        }
    }
    return out;
}

std::string CrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    ForEachCrLfPiece(text, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

bool SaveChatLog(const std::filesystem::path& file, std::string_view page,
                 std::string_view capitalBase, std::string* error) {
    const std::string saved = RewriteChatLog(page, capitalBase);
    return durable::ReplaceFileWith(
        file, 0600,
        [&saved](durable::Output& out) {
            ForEachCrLfPiece(saved, [&out](std::string_view piece) { out.Append(piece); });
        },
        error);
}
