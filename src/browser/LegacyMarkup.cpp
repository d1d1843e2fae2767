// Legacy markup: gumbo builds the tree a browser builds; the serialiser below writes it out the
// way the classic desktop engine's outerHTML did, which is the form every page marker is in.
//
// Rules kept here (the readers of page text depend on them):
// - tag names upper case; unknown tags upper-cased from their source spelling;
// - attribute names lower case except the engine's own camel-case spellings (kSpellings);
//   source order; boolean attributes as a bare name;
// - a value that is one simple word (letters, Cyrillic letters, digits, "-", "_", ".", "#") is
//   written without quotes, anything else (empty, "/", ":", "%", "&", space, quotes...) and
//   every address (href, src, action...) in double quotes; "&" becomes "&amp;" and '"' becomes
//   "&quot;" in values;
// - text: "&amp;", "&lt;", "&gt;", "&nbsp;" for U+00A0; script/style (raw text) contents raw;
// - every line break is CR LF; the source's own white space is kept as it is;
// - comments kept; every non-void element gets its end tag (implied TBODY/HEAD/BODY included),
//   void elements (BR, IMG, HR, INPUT, META, LINK...) none;
// - characters Windows-1251 lacks become "?".
#include "browser/LegacyMarkup.h"

#include "common/Cp1251.h"

#include <gumbo.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Allocation: gumbo's many small blocks come from large chunks and are released with them;
// blocks of kLarge bytes and more (text buffers that grow) are freed as gumbo frees them, so a
// growing buffer does not pile up. The whole tree goes in one pass at the end:
// gumbo_destroy_output (0.10.1) walks the tree recursively and overflows the stack on a deeply
// nested page, so it is never called.
class GumboArena {
public:
    GumboArena() { m_large.prev = m_large.next = &m_large; }
    ~GumboArena() {
        for (Links* b = m_large.next; b != &m_large;) {
            Links* next = b->next;
            std::free(b);
            b = next;
        }
        for (void* c : m_chunks)
            std::free(c);
    }
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    static void* Allocate(void* self, size_t size) {
        return static_cast<GumboArena*>(self)->Take(size);
    }
    static void Deallocate(void*, void* ptr) {
        if (ptr == nullptr)
            return;
        const Header* h = static_cast<const Header*>(ptr) - 1;
        if (h->size < kLarge)
            return;  // goes with its chunk
        Links* b = reinterpret_cast<Links*>(const_cast<Header*>(h)) - 1;
        b->prev->next = b->next;
        b->next->prev = b->prev;
        std::free(b);
    }

private:
    static constexpr std::size_t kLarge = 2048;
    static constexpr std::size_t kChunk = 256 * 1024;
    struct alignas(16) Header {
        std::size_t size;
    };
    struct alignas(16) Links {
        Links* prev;
        Links* next;
    };

    void* Take(std::size_t size) {
        if (size >= kLarge) {
            auto* b = static_cast<Links*>(std::malloc(sizeof(Links) + sizeof(Header) + size));
            if (b == nullptr)
                std::abort();  // gumbo cannot handle a failed allocation
            b->prev = &m_large;
            b->next = m_large.next;
            m_large.next->prev = b;
            m_large.next = b;
            auto* h = reinterpret_cast<Header*>(b + 1);
            h->size = size;
            return h + 1;
        }
        const std::size_t need = sizeof(Header) + ((size + 15) & ~std::size_t(15));
        if (need > m_left) {
            m_next = static_cast<char*>(std::malloc(kChunk));
            if (m_next == nullptr)
                std::abort();
            m_chunks.push_back(m_next);
            m_left = kChunk;
        }
        auto* h = reinterpret_cast<Header*>(m_next);
        h->size = size;
        m_next += need;
        m_left -= need;
        return h + 1;
    }

    Links m_large;
    std::vector<void*> m_chunks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// ---------------------------------------------------------------------------------------------
// Depth guard. An HTML5 tree builder scans its stack of open elements for most start tags, so a
// page of a million nested elements costs a million squared steps. Before parsing, a light
// model of the tree builder (open elements, implied closing of cells, rows, items, paragraphs)
// estimates the nesting; start tags that would nest deeper than kMaxDepth are left out, with
// their end tags. The engine itself caps its DOM depth at 512; real game pages nest ~40 deep.
constexpr std::size_t kMaxDepth = 512;

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool IsVoid(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_IMAGE:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_MENUITEM:
        case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_SPACER:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_WBR:
            return true;
        default:
            return false;
    }
}

// Elements whose contents are raw text (not markup) both for the tokenizer and the serialiser.
bool IsRawText(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PLAINTEXT:
            return true;
        default:
            return false;
    }
}

// Elements that bound the tree builder's scope searches.
bool IsScopeBoundary(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_MARQUEE:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
            return true;
        default:
            return false;
    }
}

class DepthGuard {
public:
    // Returns the byte ranges [first, second) of `html` to leave out (normally none).
    std::vector<std::pair<std::size_t, std::size_t>> Scan(std::string_view html) {
        std::vector<std::pair<std::size_t, std::size_t>> drops;
        const std::size_t n = html.size();
        std::size_t i = 0;
        while (i < n) {
            const std::size_t lt = html.find('<', i);
            if (lt == std::string_view::npos || lt + 1 >= n)
                break;
            i = lt + 1;
            const char c = html[i];
            if (c == '!') {
                if (html.compare(i, 3, "!--") == 0) {
                    i = CommentEnd(html, i + 3);
                } else {
                    i = SkipTo(html, i, '>');
                }
                continue;
            }
            if (c == '?') {
                i = SkipTo(html, i, '>');
                continue;
            }
            const bool endTag = c == '/';
            const std::size_t nameStart = endTag ? i + 1 : i;
            if (nameStart >= n || !IsAsciiAlpha(html[nameStart])) {
                if (endTag)
                    i = SkipTo(html, i, '>');
                continue;
            }
            std::size_t nameEnd = nameStart;
            while (nameEnd < n && !IsSpace(html[nameEnd]) && html[nameEnd] != '/' &&
                   html[nameEnd] != '>')
                ++nameEnd;
            const std::size_t tagEnd = TagEnd(html, nameEnd);
            if (tagEnd == std::string_view::npos)
                break;  // EOF inside a tag: the parser drops it
            const GumboTag tag = TagOf(html.substr(nameStart, nameEnd - nameStart));
            const bool selfClosing = tagEnd >= 2 && html[tagEnd - 2] == '/';
            i = tagEnd;
            if (endTag) {
                if (m_dropped[tag] > 0) {
                    --m_dropped[tag];
                    drops.emplace_back(lt, tagEnd);
                } else {
                    Close(tag);
                }
                continue;
            }
            // Inside SVG or MathML these are ordinary elements, not raw text.
            if (m_foreign == 0 &&
                (IsRawText(tag) || tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_TEXTAREA)) {
                if (tag == GUMBO_TAG_PLAINTEXT)
                    break;
                i = SkipRawText(html, i, tag);
                continue;
            }
            if (IsVoid(tag) || (selfClosing && m_foreign > 0))
                continue;
            ImplyEnds(tag);
            if (m_stack.size() >= kMaxDepth) {
                ++m_dropped[tag];
                drops.emplace_back(lt, tagEnd);
                continue;
            }
            Push(tag);
        }
        return drops;
    }

private:
    static std::size_t SkipTo(std::string_view s, std::size_t i, char c) {
        const std::size_t p = s.find(c, i);
        return p == std::string_view::npos ? s.size() : p + 1;
    }

    // Offset after the comment whose text starts at `i`: "<!-->" and "<!--->" are empty
    // comments, and "--!>" ends one as well as "-->", as in the parser.
    static std::size_t CommentEnd(std::string_view s, std::size_t i) {
        if (s.compare(i, 1, ">") == 0)
            return i + 1;
        if (s.compare(i, 2, "->") == 0)
            return i + 2;
        // One forward pass: every "-->" and "--!>" starts at a "--", so the first "--" that
        // one of them follows is the end (searching each to the page's end costs comments x
        // page size on a page with a comment per row).
        for (std::size_t p = s.find("--", i); p != std::string_view::npos;
             p = s.find("--", p + 1)) {
            if (s.compare(p + 2, 1, ">") == 0)
                return p + 3;
            if (s.compare(p + 2, 2, "!>") == 0)
                return p + 4;
        }
        return s.size();
    }

    // Offset just past the '>' closing the tag whose attributes start at `i`, honouring quoted
    // attribute values; npos when the text ends first.
    static std::size_t TagEnd(std::string_view s, std::size_t i) {
        const std::size_t n = s.size();
        while (i < n) {
            const char c = s[i];
            if (c == '>')
                return i + 1;
            if (c == '=') {
                ++i;
                while (i < n && IsSpace(s[i]))
                    ++i;
                if (i < n && (s[i] == '"' || s[i] == '\'')) {
                    const std::size_t close = s.find(s[i], i + 1);
                    if (close == std::string_view::npos)
                        return std::string_view::npos;
                    i = close + 1;
                }
                continue;
            }
            ++i;
        }
        return std::string_view::npos;
    }

    // Offset after the "</name" that ends a raw text element (case-insensitive).
    static std::size_t SkipRawText(std::string_view s, std::size_t i, GumboTag tag) {
        const char* name = gumbo_normalized_tagname(tag);
        const std::size_t len = std::strlen(name);
        for (std::size_t p = s.find("</", i); p != std::string_view::npos;
             p = s.find("</", p + 2)) {
            if (p + 2 + len > s.size())
                break;
            bool same = true;
            for (std::size_t k = 0; k < len && same; ++k)
                same = AsciiLower(s[p + 2 + k]) == name[k];
            if (same)
                return p + 2 + len;
        }
        return s.size();
    }

    static GumboTag TagOf(std::string_view name) {
        return gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    }

    bool OpenAboveBoundary(GumboTag tag) const {
        return !m_positions[tag].empty() &&
               (m_boundaries.empty() || m_positions[tag].back() >= m_boundaries.back());
    }

    void Push(GumboTag tag) {
        if (IsScopeBoundary(tag))
            m_boundaries.push_back(m_stack.size());
        if (tag == GUMBO_TAG_SVG || tag == GUMBO_TAG_MATH)
            ++m_foreign;
        m_positions[tag].push_back(m_stack.size());
        m_stack.push_back(tag);
    }

    void PopTo(GumboTag tag) {  // pops up to and including the last open `tag`
        while (!m_stack.empty()) {
            const GumboTag top = m_stack.back();
            m_stack.pop_back();
            m_positions[top].pop_back();
            if (IsScopeBoundary(top))
                m_boundaries.pop_back();
            if (top == GUMBO_TAG_SVG || top == GUMBO_TAG_MATH)
                --m_foreign;
            if (top == tag)
                return;
        }
    }

    void Close(GumboTag tag) {
        if (m_positions[tag].empty())
            return;  // unknown tags share one slot: close the last
        // A boundary closes itself; anything else only within the innermost boundary.
        if (IsScopeBoundary(tag) || OpenAboveBoundary(tag))
            PopTo(tag);
    }

    // Start tags that end an open sibling without its end tag.
    void ImplyEnds(GumboTag tag) {
        switch (tag) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                CloseIfOpen(GUMBO_TAG_TD);
                CloseIfOpen(GUMBO_TAG_TH);
                break;
            case GUMBO_TAG_TR:
                CloseIfOpenInTable(GUMBO_TAG_TR);
                break;
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TFOOT:
                CloseIfOpenInTable(GUMBO_TAG_TBODY);
                CloseIfOpenInTable(GUMBO_TAG_THEAD);
                CloseIfOpenInTable(GUMBO_TAG_TFOOT);
                break;
            case GUMBO_TAG_LI:
                CloseItem(GUMBO_TAG_LI, GUMBO_TAG_LI);
                break;
            case GUMBO_TAG_DT:
            case GUMBO_TAG_DD:
                CloseItem(GUMBO_TAG_DT, GUMBO_TAG_DD);
                break;
            case GUMBO_TAG_OPTION:
            case GUMBO_TAG_OPTGROUP:
                if (!m_stack.empty() && m_stack.back() == GUMBO_TAG_OPTION)
                    PopTo(GUMBO_TAG_OPTION);
                break;
            case GUMBO_TAG_A:
                CloseIfOpen(GUMBO_TAG_A);
                break;
            default:
                break;
        }
        if (tag == GUMBO_TAG_P || tag == GUMBO_TAG_DIV || tag == GUMBO_TAG_TABLE ||
            tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL || tag == GUMBO_TAG_LI ||
            tag == GUMBO_TAG_HR || tag == GUMBO_TAG_FORM || tag == GUMBO_TAG_CENTER ||
            tag == GUMBO_TAG_BLOCKQUOTE || tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_H1 ||
            tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3 || tag == GUMBO_TAG_H4 ||
            tag == GUMBO_TAG_H5 || tag == GUMBO_TAG_H6 || tag == GUMBO_TAG_DL)
            CloseIfOpen(GUMBO_TAG_P);
    }

    // A list item ends the open one when only paragraphs and divisions stand above it.
    void CloseItem(GumboTag a, GumboTag b) {
        for (std::size_t k = m_stack.size(), steps = 0; k > 0 && steps < 64; --k, ++steps) {
            const GumboTag t = m_stack[k - 1];
            if (t == a || t == b) {
                PopTo(t);
                return;
            }
            if (t != GUMBO_TAG_P && t != GUMBO_TAG_DIV && t != GUMBO_TAG_ADDRESS)
                return;
        }
    }

    void CloseIfOpen(GumboTag tag) {
        if (OpenAboveBoundary(tag))
            PopTo(tag);
    }

    // Rows and sections end at the next one of the same table, across its open cells.
    void CloseIfOpenInTable(GumboTag tag) {
        if (m_positions[tag].empty())
            return;
        const auto& tables = m_positions[GUMBO_TAG_TABLE];
        if (tables.empty() || m_positions[tag].back() > tables.back())
            PopTo(tag);
    }

    std::vector<GumboTag> m_stack;
    std::array<std::vector<std::size_t>, GUMBO_TAG_LAST + 1> m_positions;
    std::vector<std::size_t> m_boundaries;  // stack offsets of open scope boundaries
    std::array<std::size_t, GUMBO_TAG_LAST + 1> m_dropped{};
    int m_foreign = 0;
};

// ---------------------------------------------------------------------------------------------
// Serialiser.

// The engine's spelling of attribute names that are not all lower case.
const std::unordered_map<std::string_view, std::string_view>& Spellings() {
    static const std::unordered_map<std::string_view, std::string_view> kSpellings = {
        {"accesskey", "accessKey"},
        {"alink", "aLink"},
        {"bgcolor", "bgColor"},
        {"bordercolor", "borderColor"},
        {"bordercolordark", "borderColorDark"},
        {"bordercolorlight", "borderColorLight"},
        {"bottommargin", "bottomMargin"},
        {"cellpadding", "cellPadding"},
        {"cellspacing", "cellSpacing"},
        {"charoff", "chOff"},
        {"checked", "CHECKED"},
        {"codebase", "codeBase"},
        {"codetype", "codeType"},
        {"colspan", "colSpan"},
        {"datetime", "dateTime"},
        {"frameborder", "frameBorder"},
        {"framespacing", "frameSpacing"},
        {"ismap", "isMap"},
        {"leftmargin", "leftMargin"},
        {"longdesc", "longDesc"},
        {"marginheight", "marginHeight"},
        {"marginwidth", "marginWidth"},
        {"maxlength", "maxLength"},
        {"nohref", "noHref"},
        {"noresize", "noResize"},
        {"noshade", "noShade"},
        {"nowrap", "noWrap"},
        {"readonly", "readOnly"},
        {"rightmargin", "rightMargin"},
        {"rowspan", "rowSpan"},
        {"tabindex", "tabIndex"},
        {"topmargin", "topMargin"},
        {"usemap", "useMap"},
        {"valign", "vAlign"},
        {"valuetype", "valueType"},
        {"vlink", "vLink"},
    };
    return kSpellings;
}

// Attributes the engine wrote as a bare name.
bool IsBoolean(std::string_view name) {
    static constexpr std::array<std::string_view, 13> kNames = {
        "checked", "compact",  "declare", "defer",  "disabled", "ismap",   "multiple",
        "nohref",  "noresize", "noshade", "nowrap", "readonly", "selected"};
    for (const auto n : kNames)
        if (n == name)
            return true;
    return false;
}

// Address attributes: the engine kept their values as URLs and always quoted them.
bool IsUrlAttribute(std::string_view name) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "action", "background", "cite",     "codebase", "data",
        "dynsrc", "href",       "longdesc", "lowsrc",   "src"};
    for (const auto n : kNames)
        if (n == name)
            return true;
    return false;
}

// Code point → Windows-1251 byte, '?' where the code page has none.
struct ReverseTable {
    std::array<char, 0x2200> bytes{};
    ReverseTable() {
        bytes.fill(cp1251::kReplacement);
        for (std::size_t i = 0; i < cp1251::kHighHalf.size(); ++i)
            bytes[cp1251::kHighHalf[i]] = char(0x80 + i);
    }
    [[nodiscard]] char operator()(char32_t cp) const {
        return cp < bytes.size() ? bytes[cp] : cp1251::kReplacement;
    }
};

enum class Escape { None, Text, Attribute };

class Serializer {
public:
    explicit Serializer(std::string& out) : m_out(out) {}

    // Writes UTF-8 `s` as Windows-1251, escaping for its place; line breaks become CR LF.
    void Write(std::string_view s, Escape escape) {
        std::size_t i = 0;
        const std::size_t n = s.size();
        while (i < n) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                ++i;
                switch (b) {
                    case '\n':
                        m_out += "\r\n";
                        continue;
                    case '&':
                        if (escape != Escape::None) {
                            m_out += "&amp;";
                            continue;
                        }
                        break;
                    case '<':
                        if (escape == Escape::Text) {
                            m_out += "&lt;";
                            continue;
                        }
                        break;
                    case '>':
                        if (escape == Escape::Text) {
                            m_out += "&gt;";
                            continue;
                        }
                        break;
                    case '"':
                        if (escape == Escape::Attribute) {
                            m_out += "&quot;";
                            continue;
                        }
                        break;
                    default:
                        break;
                }
                m_out += char(b);
                continue;
            }
            const char32_t cp = cp1251::NextUtf8(s, i);
            if (cp == 0xA0 && escape == Escape::Text)
                m_out += "&nbsp;";
            else
                m_out += s_reverse(cp);
        }
    }

    void WriteTagName(const GumboElement& e) {
        if (e.tag != GUMBO_TAG_UNKNOWN) {
            WriteUpper(gumbo_normalized_tagname(e.tag));
            return;
        }
        // Unknown tags keep their source name: "<name ..." or "</name ...".
        std::string_view raw(e.original_tag.data ? e.original_tag.data : "", e.original_tag.length);
        std::size_t start = raw.find_first_not_of("</");
        if (start == std::string_view::npos)
            start = raw.size();
        std::size_t end = start;
        while (end < raw.size() && !IsSpace(raw[end]) && raw[end] != '/' && raw[end] != '>')
            ++end;
        std::string name;
        for (std::size_t k = start; k < end; ++k)
            name += AsciiLower(raw[k]);
        WriteUpper(name);
    }

    void WriteStartTag(const GumboElement& e) {
        m_out += '<';
        WriteTagName(e);
        for (unsigned k = 0; k < e.attributes.length; ++k)
            WriteAttribute(*static_cast<const GumboAttribute*>(e.attributes.data[k]));
        m_out += '>';
    }

    // " name=value" in the engine's spelling and quoting.
    void WriteAttribute(const GumboAttribute& a) {
        const std::string_view name = a.name;
        m_out += ' ';
        const auto& spellings = Spellings();
        const auto it = spellings.find(name);
        Write(it != spellings.end() ? it->second : name, Escape::None);
        if (IsBoolean(name))
            return;
        m_out += '=';
        const std::string_view value = a.value;
        if (!IsUrlAttribute(name) && IsSimpleWord(value)) {
            Write(value, Escape::None);
        } else {
            m_out += '"';
            Write(value, Escape::Attribute);
            m_out += '"';
        }
    }

    void WriteEndTag(const GumboElement& e) {
        m_out += "</";
        WriteTagName(e);
        m_out += '>';
    }

    void WriteUpper(std::string_view name) {
        for (const char c : name) {
            if (c >= 'a' && c <= 'z')
                m_out += char(c - 32);
            else if (static_cast<unsigned char>(c) < 0x80)
                m_out += c;
            else
                m_out += cp1251::kReplacement;
        }
    }

private:
    // One word the engine left unquoted: ASCII and Cyrillic letters, digits, "-_.#".
    static bool IsSimpleWord(std::string_view v) {
        if (v.empty())
            return false;
        for (std::size_t i = 0; i < v.size();) {
            const auto b = static_cast<unsigned char>(v[i]);
            if (b < 0x80) {
                const char c = char(b);
                if (!(IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '.' || c == '#'))
                    return false;
                ++i;
                continue;
            }
            const char32_t cp = cp1251::NextUtf8(v, i);
            if (cp < 0x0400 || cp > 0x045F)
                return false;
        }
        return true;
    }

    std::string& m_out;
    static const ReverseTable s_reverse;
};

const ReverseTable Serializer::s_reverse;

void Serialize(const GumboNode* root, std::string& out) {
    Serializer w(out);
    struct Frame {
        const GumboNode* node;
        unsigned next;  // next child to visit
    };
    std::vector<Frame> stack;
    auto enter = [&](const GumboNode* node) {
        switch (node->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& e = node->v.element;
                w.WriteStartTag(e);
                if (IsVoid(e.tag))
                    return;
                stack.push_back({node, 0});
                return;
            }
            case GUMBO_NODE_COMMENT:
                out += "<!--";
                w.Write(node->v.text.text, Escape::None);
                out += "-->";
                return;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: {
                const GumboNode* parent = node->parent;
                const bool raw = parent && (parent->type == GUMBO_NODE_ELEMENT) &&
                                 IsRawText(parent->v.element.tag);
                w.Write(node->v.text.text, raw ? Escape::None : Escape::Text);
                return;
            }
            case GUMBO_NODE_DOCUMENT:
                return;
        }
    };
    enter(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.next < children.length) {
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            enter(child);  // may push: `top` is not used after this
            continue;
        }
        w.WriteEndTag(top.node->v.element);
        stack.pop_back();
    }
}

// The tree a browser builds from `cp1251Html`, with the depth guard's cuts; the arena owns the
// tree, and the UTF-8 text stays alive for the nodes that point into it.
class GuardedParse {
public:
    explicit GuardedParse(std::string_view cp1251Html) : m_utf8(cp1251::ToUtf8(cp1251Html)) {
        const auto drops = DepthGuard().Scan(m_utf8);
        if (!drops.empty()) {
            std::string kept;
            kept.reserve(m_utf8.size());
            std::size_t from = 0;
            for (const auto& [first, last] : drops) {
                kept.append(m_utf8, from, first - from);
                from = last;
            }
            kept.append(m_utf8, from, std::string::npos);
            m_utf8.swap(kept);
        }
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &GumboArena::Allocate;
        options.deallocator = &GumboArena::Deallocate;
        options.userdata = &m_arena;
        options.max_errors = 0;  // errors are not read; recording them only costs time
        m_output = gumbo_parse_with_options(&options, m_utf8.data(), m_utf8.size());
    }
    GuardedParse(const GuardedParse&) = delete;
    GuardedParse& operator=(const GuardedParse&) = delete;

    // The root element; null when the parser gave none.
    [[nodiscard]] const GumboNode* Root() const { return m_output ? m_output->root : nullptr; }

private:
    std::string m_utf8;
    GumboArena m_arena;  // after the text: the tree goes first
    GumboOutput* m_output = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Outside markup: an allow-list walk over the parsed tree.

// Elements an avatar needs; anything else is left out.
bool IsAllowedElement(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_A:
        case GUMBO_TAG_B:
        case GUMBO_TAG_I:
        case GUMBO_TAG_U:
        case GUMBO_TAG_FONT:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_P:
        case GUMBO_TAG_SPAN:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TD:
            return true;
        default:
            return false;
    }
}

// Elements left out with everything inside them: code, styles, other documents and plug-ins,
// forms and their controls, head elements, text that is not markup, SVG and MathML.
bool IsDroppedWhole(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
            return true;
        default:
            return false;
    }
}

// Attributes an avatar needs (the parser gives names in lower case); no handler, no style.
bool IsAllowedAttribute(std::string_view name) {
    static constexpr std::array<std::string_view, 16> kNames = {
        "src",    "href",  "width", "height",  "alt",     "title",   "border",      "align",
        "valign", "color", "size",  "bgcolor", "colspan", "rowspan", "cellspacing", "cellpadding"};
    for (const auto n : kNames)
        if (n == name)
            return true;
    return false;
}

// An address the engine resolves to http, https or the page's own scheme. The engine first
// trims control characters and blanks at both ends and drops tabs and line breaks anywhere, so
// "java\tscript:" and " JaVaScRiPt:" are the scheme they spell; the parser has already decoded
// character references.
bool IsAllowedAddress(std::string_view value) {
    std::string url;
    url.reserve(value.size());
    std::size_t first = 0, last = value.size();
    while (first < last && static_cast<unsigned char>(value[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(value[last - 1]) <= 0x20)
        --last;
    for (std::size_t i = first; i < last; ++i)
        if (value[i] != '\t' && value[i] != '\n' && value[i] != '\r')
            url += AsciiLower(value[i]);
    if (url.empty() || !IsAsciiAlpha(url[0]))
        return true;  // relative
    std::size_t i = 1;
    while (i < url.size() && (IsAsciiAlpha(url[i]) || (url[i] >= '0' && url[i] <= '9') ||
                              url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    if (i == url.size() || url[i] != ':')
        return true;  // no scheme: a relative path
    const std::string_view scheme(url.data(), i);
    return scheme == "http" || scheme == "https";
}

bool IsAllowed(const GumboAttribute& a) {
    if (a.attr_namespace != GUMBO_ATTR_NAMESPACE_NONE || !IsAllowedAttribute(a.name))
        return false;
    const std::string_view name = a.name;
    return (name != "src" && name != "href") || IsAllowedAddress(a.value);
}

// What the walk does with an element.
enum class Keep {
    Nothing,  // left out with its content
    Content,  // left out, its content kept
    Element,  // kept as it is
    AsTbody,  // a table head or foot, kept as a body
    AsTd,     // a header cell, kept as a cell
};

// Inside a table, section and row only the table's own structure is kept, so the rows and cells
// stay where the page's parser expects them; elsewhere an unknown element gives up its content.
Keep Decide(const GumboElement& e, GumboTag parent) {
    if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
        return Keep::Nothing;
    switch (parent) {
        case GUMBO_TAG_TABLE:
            if (e.tag == GUMBO_TAG_TBODY || e.tag == GUMBO_TAG_TR)
                return Keep::Element;
            return e.tag == GUMBO_TAG_THEAD || e.tag == GUMBO_TAG_TFOOT ? Keep::AsTbody
                                                                        : Keep::Nothing;
        case GUMBO_TAG_TBODY:
            return e.tag == GUMBO_TAG_TR ? Keep::Element : Keep::Nothing;
        case GUMBO_TAG_TR:
            if (e.tag == GUMBO_TAG_TD)
                return Keep::Element;
            return e.tag == GUMBO_TAG_TH ? Keep::AsTd : Keep::Nothing;
        default:
            break;
    }
    if (IsAllowedElement(e.tag))
        return Keep::Element;
    return IsDroppedWhole(e.tag) ? Keep::Nothing : Keep::Content;
}

// The body's content of `root` through the allow-list, in legacy form.
void SerializeAllowed(const GumboNode* root, std::string& out) {
    const GumboNode* body = nullptr;
    const GumboVector& top = root->v.element.children;
    for (unsigned k = 0; k < top.length && body == nullptr; ++k) {
        const auto* n = static_cast<const GumboNode*>(top.data[k]);
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_BODY)
            body = n;
    }
    if (body == nullptr)
        return;  // a frameset document has no content to keep

    Serializer w(out);
    struct Frame {
        const GumboNode* node;
        unsigned next;     // next child to visit
        GumboTag written;  // the tag written for it; GUMBO_TAG_UNKNOWN: its content only
        GumboTag context;  // the kept element its children are in
    };
    std::vector<Frame> stack;
    stack.push_back({body, 0, GUMBO_TAG_UNKNOWN, GUMBO_TAG_BODY});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const GumboVector& children = f.node->v.element.children;
        if (f.next >= children.length) {
            if (f.written != GUMBO_TAG_UNKNOWN) {
                out += "</";
                w.WriteUpper(gumbo_normalized_tagname(f.written));
                out += '>';
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[f.next++]);
        const GumboTag context = f.context;  // `f` is not used once a frame is pushed
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
                w.Write(child->v.text.text, Escape::Text);
                continue;
            case GUMBO_NODE_ELEMENT:
                break;
            default:
                continue;  // comments, CDATA, templates
        }
        const GumboElement& e = child->v.element;
        const Keep keep = Decide(e, context);
        if (keep == Keep::Nothing)
            continue;
        if (keep == Keep::Content) {
            stack.push_back({child, 0, GUMBO_TAG_UNKNOWN, context});
            continue;
        }
        const GumboTag tag = keep == Keep::AsTbody ? GUMBO_TAG_TBODY
                             : keep == Keep::AsTd  ? GUMBO_TAG_TD
                                                   : e.tag;
        out += '<';
        w.WriteUpper(gumbo_normalized_tagname(tag));
        for (unsigned k = 0; k < e.attributes.length; ++k) {
            const auto& a = *static_cast<const GumboAttribute*>(e.attributes.data[k]);
            if (IsAllowed(a))
                w.WriteAttribute(a);
        }
        out += '>';
        if (!IsVoid(tag))
            stack.push_back({child, 0, tag, tag});
    }
}

}  // namespace

std::string ToLegacyMarkup(std::string_view cp1251Html) {
    const GuardedParse parse(cp1251Html);
    std::string out;
    out.reserve(cp1251Html.size() + cp1251Html.size() / 8 + 64);
    if (parse.Root() != nullptr)
        Serialize(parse.Root(), out);
    return out;  // the arena releases the tree
}

std::string SanitizeOutsideMarkup(std::string_view cp1251Html) {
    const GuardedParse parse(cp1251Html);
    std::string out;
    out.reserve(cp1251Html.size() + 16);
    if (parse.Root() != nullptr)
        SerializeAllowed(parse.Root(), out);
    return out;
}
