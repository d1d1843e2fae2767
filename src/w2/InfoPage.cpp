#include "w2/InfoPage.h"

#include "browser/LegacyMarkup.h"
#include "common/Cp1251.h"
#include "common/Text.h"
#include "talvik/CalculatorKeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kTitlePrefix = "<TITLE>Информация о"_wv;
constexpr std::size_t npos = std::string_view::npos;
// Room kept at the end of the working text for the insertions of the later steps (summary block,
// style sheet host, marker), so they move the text instead of reallocating it.
constexpr std::size_t kSlack = 4096;

using namespace talvik;  // the calculator's keys, shared with the library: Key, kMani ...

// The keys the summary asks the calculator for, in the order it asks them.
constexpr std::array<Key, 17> kSummaryKeys = {
    kMani,  kMfKrit,   kMfProKrit, kMfUv,   kMfProUv, kBrGol, kBrKorp, kBrNog, kUmKnife,
    kUmAxe, kUmDubina, kUmAsword,  kPovMin, kPovMax,  kArt,   kSiMin,  kSiMax};

// Rings are not in the library's item table; each occurrence on the page counts.
struct Ring {
    std::string_view image;
    int mani, mfKrit, mfProKrit, mfUv, mfProUv, brGol, brKorp, brNog;
};

constexpr std::array<Ring, 9> kRings = {{
    {"i/ring5.gif", 71, 0, 0, 0, 0, 0, 0, 0},
    {"i/ring2.gif", 52, 15, 15, 15, 15, 3, 3, 3},
    {"i/ring4.gif", 18, 0, 0, 0, 0, 0, 0, 0},
    {"i/ring6.gif", 18, 0, 0, 0, 0, 0, 0, 0},
    {"i/ring3.gif", 20, 0, 0, 0, 0, 0, 0, 0},
    {"i/ring1.gif", 30, 0, 5, 10, 0, 0, 0, 0},
    {"i/ring7.gif", 32, 5, 5, 5, 5, 3, 3, 3},
    {"i/aring8.gif", 150, 0, 0, 0, 0, 0, 0, 0},
    {"i/ringangels.gif", 110, 0, 40, 40, 0, 0, 0, 0},
}};

std::string Num(long long v) {
    return std::to_string(v);
}

// A search for one text over a long page (Horspool: the shift table is built once per needle,
// so a scan that meets the needle thousands of times stays one quick pass; string_view::find
// instead stops at every occurrence of the needle's first letter).
class Finder {
public:
    explicit Finder(std::string_view needle) : m_needle(needle) {
        m_shift.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i)
            m_shift[static_cast<unsigned char>(needle[i])] = needle.size() - 1 - i;
    }

    // Position of the needle at or after `from`; npos when absent.
    [[nodiscard]] std::size_t In(std::string_view hay, std::size_t from = 0) const {
        const std::size_t m = m_needle.size();
        if (from > hay.size())
            return npos;
        if (m == 0)
            return from;
        const char* h = hay.data();
        const char lastChar = m_needle[m - 1];
        for (std::size_t i = from; hay.size() - i >= m;) {
            const char c = h[i + m - 1];
            if (c == lastChar && std::memcmp(h + i, m_needle.data(), m - 1) == 0)
                return i;
            i += m_shift[static_cast<unsigned char>(c)];
            if (i > hay.size())
                break;
        }
        return npos;
    }

private:
    std::string_view m_needle;
    std::array<std::size_t, 256> m_shift{};
};

std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    return Finder(needle).In(hay, from);
}

// Occurrences of each ring image in one scan: every image path holds "ring" once, so each
// occurrence of a path is found at one "ring" of the page.
std::array<std::size_t, kRings.size()> CountRings(std::string_view page) {
    std::array<std::size_t, kRings.size()> counts{};
    const Finder ring("ring");
    for (std::size_t p = ring.In(page); p != npos; p = ring.In(page, p + 1)) {
        for (std::size_t i = 0; i < kRings.size(); ++i) {
            const std::string_view image = kRings[i].image;
            const std::size_t offset = image.find("ring");
            if (p >= offset && page.substr(p - offset, image.size()) == image)
                ++counts[i];
        }
    }
    return counts;
}

// The weapon section: from the first "<!--оружие-->" to the first "Удар:" when the page has
// one, else to the first "<!--броня-->"; empty when a marker is missing or the end comes first.
std::string_view WeaponSection(std::string_view s) {
    const std::size_t from = Find(s, "<!--оружие-->"_wv);
    const std::size_t hit = Find(s, "Удар:"_wv);
    const std::size_t to = hit != npos ? hit : Find(s, "<!--броня-->"_wv);
    if (from == npos || to == npos || to <= from)
        return {};
    return s.substr(from, to - from);
}

}  // namespace

namespace {

// ReplaceAll into `out`, reusing its storage; false (and `out` untouched) when nothing matched.
bool ReplaceAllInto(std::string_view text, std::string_view from, std::string_view to,
                    std::string& out) {
    if (from.empty())
        return false;
    const Finder f(from);
    std::vector<std::size_t> hits;
    for (std::size_t p = f.In(text); p != npos; p = f.In(text, p + from.size()))
        hits.push_back(p);
    if (hits.empty())
        return false;
    out.clear();
    out.reserve(text.size() - hits.size() * from.size() + hits.size() * to.size());
    std::size_t last = 0;
    for (const std::size_t p : hits) {
        out.append(text.substr(last, p - last));
        out.append(to);
        last = p + from.size();
    }
    out.append(text.substr(last));
    return true;
}

// One replace-all step on `t`; `spare` is the second buffer the steps take turns with.
void ReplaceAllStep(std::string& t, std::string& spare, std::string_view from,
                    std::string_view to) {
    if (ReplaceAllInto(t, from, to, spare))
        t.swap(spare);
}

// An insertion (and deletion) at a fixed place of the text the fused pass copies.
struct Edit {
    std::size_t pos = npos;
    std::size_t erase = 0;
    std::string_view text;
};

// Steps 3 to 7 and the rebuilt marker in one copy of `t` (the page after step 2) into `spare`:
// the summary block at `hr`, every link to `base` + "/", root and "i" sources to the capital,
// the first style sheet link to the capital, the marker at `mark`. Equal to running the steps
// one after the other because nothing they insert can form a pattern of a later step: the
// three replace-all patterns need a quote and cannot overlap one another, the block and the
// marker hold none of them, and the fused form is used only when neither base holds a quote,
// the capital ends with "/" and does not begin with "i", and the page base is not "i" (which
// would make a root link "i/main.css").
void FusedSteps(std::string& t, std::string& spare, std::vector<Edit> edits, std::string_view base,
                std::string_view capital) {
    const std::string toHref = "href=\"" + std::string(base) + "/";
    const std::string toRoot = "src=\"" + std::string(capital);
    const std::string toI = toRoot + "i";
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
    while (!edits.empty() && edits.back().pos == npos)
        edits.pop_back();

    const std::string_view v = t;
    spare.clear();
    spare.reserve(v.size() + v.size() / 8 + kSlack);
    std::size_t last = 0;
    std::size_t e = 0;
    auto editsUpTo = [&](std::size_t pos) {
        for (; e < edits.size() && edits[e].pos <= pos; ++e) {
            const std::size_t at = std::max(edits[e].pos, last);  // edits never meet a hit
            spare.append(v.substr(last, at - last));
            spare.append(edits[e].text);
            last = at + edits[e].erase;
        }
    };
    bool changed = !edits.empty();
    for (const char* q = static_cast<const char*>(std::memchr(v.data(), '"', v.size())); q;) {
        const std::size_t i = std::size_t(q - v.data());
        if (i + 1 >= v.size())
            break;
        const char next = v[i + 1];
        std::size_t from = npos, length = 0;
        const std::string* to = nullptr;
        if (next == '/' && i >= 5 && v.substr(i - 5, 5) == "href=") {
            from = i - 5, length = 7, to = &toHref;
        } else if ((next == '/' || next == 'i') && i >= 4 && v.substr(i - 4, 4) == "src=") {
            from = i - 4, length = 6, to = next == '/' ? &toRoot : &toI;
        }
        if (to) {
            editsUpTo(from);
            spare.append(v.substr(last, from - last));
            spare.append(*to);
            last = from + length;
            changed = true;
        }
        q = static_cast<const char*>(std::memchr(q + 1, '"', v.size() - i - 1));
    }
    if (!changed)
        return;
    editsUpTo(npos - 1);
    spare.append(v.substr(last));
    t.swap(spare);
}

bool CanFuse(std::string_view base, std::string_view capital) {
    return base.find('"') == npos && capital.find('"') == npos && !capital.empty() &&
           capital.back() == '/' && capital.front() != 'i' && base != "i";
}

// Where the rebuilt marker goes: before the first title prefix, else at the start.
std::size_t MarkerPos(std::string_view t) {
    const std::size_t p = Find(t, kTitlePrefix);
    return p == npos ? 0 : p;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    if (!ReplaceAllInto(text, from, to, out))
        out = text;
    return out;
}

bool IsInfoPageToRebuild(std::string_view page) {
    const std::size_t title = Find(page, kTitlePrefix);
    if (title == npos)
        return false;
    // The marker stays where the rebuild put it: a comment in the head just before the title.
    return title < kRebuiltMarker.size() ||
           page.substr(title - kRebuiltMarker.size(), kRebuiltMarker.size()) != kRebuiltMarker;
}

std::string InfoNick(std::string_view page) {
    const std::size_t p = Find(page, kTitlePrefix);
    const std::size_t q = Find(page, "</TITLE>");
    if (p == npos || q == npos)
        return {};
    const std::size_t start = p + kTitlePrefix.size() + 1;  // the blank after the prefix
    if (q <= start)
        return {};
    return std::string(page.substr(start, q - start));
}

std::string PageBase(std::string_view locationUrl, std::string_view capitalBase) {
    const std::size_t p = Find(locationUrl, "/inf.pl");
    if (p != npos)
        return std::string(locationUrl.substr(0, p));
    if (!capitalBase.empty() && capitalBase.back() == '/')
        capitalBase.remove_suffix(1);
    return std::string(capitalBase);
}

std::string AvatarCode(std::string_view avatarList, std::string_view nick) {
    if (nick.empty())
        return {};
    const std::size_t p = Find(avatarList, nick);
    if (p == npos)
        return {};
    const std::size_t start = p + nick.size() + 1;
    if (start >= avatarList.size())
        return {};
    return std::string(avatarList.substr(start, 5));
}

std::string EquipmentSummary(const std::string& page, const Bd1dllFn& bd1dll) {
    std::array<long long, kKeyCount> v{};
    for (const Key key : kSummaryKeys)
        v[key] = bd1dll(page, kKeyNames[key].data());  // views of literals: zero-terminated

    const std::array<std::size_t, kRings.size()> counts = CountRings(page);
    for (std::size_t i = 0; i < kRings.size(); ++i) {
        const Ring& r = kRings[i];
        const auto n = static_cast<long long>(counts[i]);
        if (n == 0)
            continue;
        v[kMani] += n * r.mani;
        v[kMfKrit] += n * r.mfKrit;
        v[kMfProKrit] += n * r.mfProKrit;
        v[kMfUv] += n * r.mfUv;
        v[kMfProUv] += n * r.mfProUv;
        v[kBrGol] += n * r.brGol;
        v[kBrKorp] += n * r.brKorp;
        v[kBrNog] += n * r.brNog;
    }

    // Sharpening: the character after the first "+" of the weapon section. Anything but a
    // digit there is no sharpening.
    int level = 0;
    std::string sharpLine;
    const std::string_view weapon = WeaponSection(page);
    const std::size_t plus = weapon.find('+');
    if (plus != npos && plus + 1 < weapon.size()) {
        const char c = weapon[plus + 1];
        if (c >= '0' && c <= '9') {
            level = c - '0';
            sharpLine = "<br>Заточка: +"_w + c;
            if (level >= 1 && level <= 5)
                v[kMani] += 20LL << (level - 1);
        }
    }

    const long long hitMin = v[kPovMin] + v[kSiMin] + level;
    const long long hitMax = v[kPovMax] + v[kSiMax] + level;

    std::string block = "<HR size=\"1\">";
    if (v[kMani] != 0) {
        block += "Одет на сумму: "_w + Num(v[kMani]);
        if (v[kArt] == 1)
            block += " + артефакты!"_w;
        block += "<br>";
    }
    block += "Сила удара: "_w + Num(hitMin) + "-" + Num(hitMax) + sharpLine;
    if (v[kBrGol] != 0 || v[kBrKorp] != 0 || v[kBrNog] != 0)
        block += "<br>Броня: "_w + Num(v[kBrGol]) + "/" + Num(v[kBrKorp]) + "/" + Num(v[kBrNog]);

    struct Line {
        Key key;
        std::string_view head;
        std::string_view tail;
    };
    static constexpr std::array<Line, 8> kLines = {{
        {kMfKrit, "<br>Мф. критического удара: "_wv, " %"},
        {kMfProKrit, "<br>Мф. против критического удара: "_wv, " %"},
        {kMfUv, "<br>Мф. увертывания: "_wv, " %"},
        {kMfProUv, "<br>Мф. против увертывания: "_wv, " %"},
        {kUmAsword, "<br>Мастерство владения мечами: + "_wv, ""},
        {kUmKnife, "<br>Мастерство владения ножами, кастетами: + "_wv, ""},
        {kUmDubina, "<br>Мастерство владения дубинами, булавами: + "_wv, ""},
        {kUmAxe, "<br>Мастерство владения топорами, секирами: + "_wv, ""},
    }};
    for (const Line& line : kLines) {
        if (v[line.key] == 0)
            continue;
        block += line.head;
        block += Num(v[line.key]);
        block += line.tail;
    }
    return block;
}

std::string RewriteInfoPage(std::string_view page, const InfoPageInputs& in) {
    // 1. The host the page's root-relative links point at.
    const std::string base = PageBase(in.locationUrl, in.capitalBase);

    // 2. The first right-aligned image, left out while the page is copied.
    std::string t;
    t.reserve(page.size() + in.capitalBase.size() + kSlack);
    {
        const std::size_t a = Find(page, "<IMG");
        const std::size_t b = Find(page, "right border=0>");
        if (a != npos && b != npos && b > a) {
            t.append(page.substr(0, a));
            t.append(page.substr(std::min(page.size(), b + 15)));
        } else {
            t.append(page);
        }
    }

    // 3. The summary, from the page with the image paths as the game served them; it goes in
    // before the first rule.
    const std::size_t hr = Find(t, "<HR>");
    const std::string block =
        hr != npos && in.bd1dll ? EquipmentSummary(t, in.bd1dll) : std::string();
    const std::string css = "href=\"" + in.capitalBase;
    std::string spare;
    if (CanFuse(base, in.capitalBase)) {
        // 3 to 7 in one copy.
        std::vector<Edit> edits;
        if (hr != npos)
            edits.push_back({hr, 0, block});
        if (const std::size_t p = Find(t, "href=\"i/main.css\""); p != npos)
            edits.push_back({p, 6, css});
        if (in.markRebuilt)
            edits.push_back({MarkerPos(t), 0, kRebuiltMarker});
        FusedSteps(t, spare, std::move(edits), base, in.capitalBase);
    } else {
        if (hr != npos)
            t.insert(hr, block);
        // 4 to 6. Links to the page's own host, sources to the capital.
        ReplaceAllStep(t, spare, "href=\"/", "href=\"" + base + "/");
        ReplaceAllStep(t, spare, "src=\"/", "src=\"" + in.capitalBase);
        ReplaceAllStep(t, spare, "src=\"i", "src=\"" + in.capitalBase + "i");
        // 7. The style sheet, once.
        if (const std::size_t p = Find(t, "href=\"i/main.css\""); p != npos)
            t.replace(p, 6, css);
        if (in.markRebuilt)
            t.insert(MarkerPos(t), kRebuiltMarker);
    }

    // 8. One break before a rule, once.
    if (const std::size_t p = Find(t, "<BR>\r\n<HR>"); p != npos)
        t.erase(p, 10);

    // 9. The avatar.
    if (in.fetch) {
        if (const std::string url = AvatarFragmentUrl(t, in); !url.empty())
            if (const auto fragment = in.fetch(url))
                InsertAvatar(t, *fragment);
    }
    return t;
}

std::string AvatarFragmentUrl(std::string_view rebuilt, const InfoPageInputs& in) {
    const std::string code = AvatarCode(in.avatarList, in.viewedNick);
    // The list comes from outside: a code that is not letters and digits could reach another
    // path, host or query of the fragment's address.
    const bool plainCode = std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (code.empty() || !plainCode || Find(rebuilt, "</TBODY></TABLE>") == npos ||
        Find(rebuilt, "<!--шлем-->"_wv) == npos)
        return {};
    return in.homeSite + "/varsel/foto/" + code + ".htm";
}

void InsertAvatar(std::string& rebuilt, std::string_view fragment) {
    const std::size_t end = Find(rebuilt, "</TBODY></TABLE>");
    const std::size_t helmet = Find(rebuilt, "<!--шлем-->"_wv);
    if (end == npos || helmet == npos)
        return;
    // The page is shown in the game's origin; the home site's markup must not run there.
    const std::string safe = SanitizeOutsideMarkup(fragment);
    const std::size_t g = end + 16;
    std::string out;
    out.reserve(rebuilt.size() + safe.size() + 160);
    out.append(rebuilt, 0, g);
    out += "</TD><TD vAlign=top>";
    out += safe;
    out += "</TD><TD vAlign=top width=62>";
    out += "<TABLE cellSpacing=0 cellPadding=0 width=\"100%\" border=0><TBODY><TR>";
    out.append(rebuilt, helmet > g ? helmet : g, npos);
    rebuilt.swap(out);
}
