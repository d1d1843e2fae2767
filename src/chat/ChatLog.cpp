#include "chat/ChatLog.h"

#include "common/DurableFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kBodyTag = "<body bgcolor=#f2f0f0>";

void InsertAfterHead(std::string& t, std::string_view capitalBase) {
    std::string link = "<link rel=stylesheet type=\"text/css\" href=\"";
    link += capitalBase;
    link += "i/main.css\">";
    const auto h = t.find("<HEAD>");
    t.insert(h == std::string::npos ? 0 : h + 6, link);
}

void ReplaceBody(std::string& t) {
    const auto b = t.find("<BODY>");
    if (b == std::string::npos)
        t.insert(0, kBodyTag);
    else
        t.replace(b, 6, kBodyTag);
}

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
    RewritePipe(std::string_view text, std::string_view base)
        : m_in(text.data()), m_end(text.data() + text.size()), m_base(base) {
        // Every character in gives at most one out, but for the bases of step 7.
        std::size_t images = 0;
        for (auto p = text.find("\"i/"); p != std::string_view::npos; p = text.find("\"i/", p + 3))
            ++images;
        m_buf.resize(text.size() + images * base.size() + 64);
        m_w = m_buf.data();
    }

    [[nodiscard]] std::string Run() {
        while (m_in < m_end) {
            // With every step at rest, plain characters pass through all of them unchanged.
            if (AtRest()) {
                const char* q = m_in;
                while (q < m_end && !kMarker[static_cast<unsigned char>(*q)])
                    ++q;
                std::memcpy(m_w, m_in, std::size_t(q - m_in));
                m_w += q - m_in;
                m_in = q;
                if (m_in == m_end)
                    break;
            }
            Step4(*m_in++);
        }
        for (; m_pluses > 0; --m_pluses)
            Step5b('+');
        for (; m_quotes > 0; --m_quotes)
            Step6('"');
        if (m_image == Image::QuoteI)
            *m_w++ = 'i';
        m_buf.resize(std::size_t(m_w - m_buf.data()));
        return std::move(m_buf);
    }

private:
    enum class Image { None, Quote, QuoteI };

    static constexpr auto kMarker = [] {
        std::array<bool, 256> m{};
        for (unsigned char c : {'\'', '+', '"', '>'})
            m[c] = true;
        return m;
    }();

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
                    PutBase();
                    *m_w++ = 'i';
                    *m_w++ = '/';
                    m_image = Image::None;
                    return;
                }
                *m_w++ = 'i';
                break;
        }
        *m_w++ = c;
        m_image = c == '"' ? Image::Quote : Image::None;
    }
    // A deletion can make a relative path the text did not show ("\"'i/"): room is made when
    // the counted ones are used up. What waits in the steps never outgrows what was read.
    void PutBase() {
        const std::size_t used = std::size_t(m_w - m_buf.data());
        const std::size_t need = used + m_base.size() + 2 + std::size_t(m_end - m_in) + 64;
        if (need > m_buf.size()) {
            m_buf.resize(std::max(need, m_buf.size() * 2));
            m_w = m_buf.data() + used;
        }
        std::memcpy(m_w, m_base.data(), m_base.size());
        m_w += m_base.size();
    }

    const char* m_in;
    const char* const m_end;
    std::string_view m_base;
    std::string m_buf;
    char* m_w = nullptr;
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
    std::string t(page);

    // 1: the script code before the first message.
    const auto font = t.find("<font");
    if (font != std::string::npos && font > script)
        t.erase(script, font - script);
    // 2, 3
    InsertAfterHead(t, capitalBase);
    ReplaceBody(t);
    // 4 to 7
    t = RewritePipe(t, capitalBase).Run();
    // 8: the closing script, from four characters before "top.rld" through its "</SCRIPT>".
    const auto rld = t.find("top.rld");
    if (rld != std::string::npos) {
        const auto end = t.find("</SCRIPT>", rld);
        if (end != std::string::npos) {
            const auto from = rld >= 4 ? rld - 4 : 0;
            t.erase(from, end + 9 - from);
        }
    }
    return t;
}

std::string CrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const std::size_t n = text.size();
    // The next CR and the next LF at or after `from`, each searched again only once passed.
    std::size_t cr = text.find('\r'), lf = text.find('\n');
    std::size_t start = 0;
    while (start < n) {
        if (cr != std::string_view::npos && cr < start)
            cr = text.find('\r', start);
        if (lf != std::string_view::npos && lf < start)
            lf = text.find('\n', start);
        const std::size_t brk = std::min(cr, lf);
        if (brk == std::string_view::npos) {
            out.append(text.substr(start));
            out += "\r\n";
            break;
        }
        out.append(text.substr(start, brk - start));
        out += "\r\n";
        start = brk + (text[brk] == '\r' && brk + 1 < n && text[brk + 1] == '\n' ? 2 : 1);
    }
    return out;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error) {
    namespace fs = std::filesystem;
    const fs::path fresh = fs::path(file).concat(".new");
    const durable::WriteResult written = durable::WriteFile(fresh, bytes, 0644);
    std::string why = written.error;
    if (written.ok() && ::rename(fresh.c_str(), file.c_str()) != 0)
        why = std::strerror(errno);
    if (why.empty()) {
        durable::SyncDirectory(file.has_parent_path() ? file.parent_path() : fs::path("."));
        return true;
    }
    // Only a file this save made is removed: whatever else stood under that name stays.
    if (written.opened) {
        std::error_code ec;
        fs::remove(fresh, ec);
    }
    if (error)
        *error = why;
    return false;
}
