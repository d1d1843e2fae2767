#include "w2/InfoPage.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kTitlePrefix = "<TITLE>Информация о"_wv;
constexpr std::size_t npos = std::string_view::npos;

// Sums of the summary, in the order of the calculator's keys.
enum Key {
    kMani,
    kMfKrit,
    kMfProKrit,
    kMfUv,
    kMfProUv,
    kBrGol,
    kBrKorp,
    kBrNog,
    kUmKnife,
    kUmAxe,
    kUmDubina,
    kUmAsword,
    kPovMin,
    kPovMax,
    kArt,
    kSiMin,
    kSiMax,
    kKeyCount
};

constexpr std::array<const char*, kKeyCount> kKeys = {
    "mani",    "mf_krit", "mf_pro_krit", "mf_uv",  "mf_pro_uv", "br_gol",
    "br_korp", "br_nog",  "um_knife",    "um_axe", "um_dubina", "um_asword",
    "pov_min", "pov_max", "art",         "si_min", "si_max"};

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

// The weapon section: from the first "<!--оружие-->" to the first "Удар:" when the page has
// one, else to the first "<!--броня-->"; empty when a marker is missing or the end comes first.
std::string_view WeaponSection(std::string_view s) {
    const std::size_t from = s.find("<!--оружие-->"_wv);
    const std::size_t hit = s.find("Удар:"_wv);
    const std::size_t to = hit != npos ? hit : s.find("<!--броня-->"_wv);
    if (from == npos || to == npos || to <= from)
        return {};
    return s.substr(from, to - from);
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::size_t p = from.empty() ? npos : text.find(from);
    if (p == npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + (to.size() > from.size() ? (to.size() - from.size()) * 64 : 0));
    std::size_t last = 0;
    while (p != npos) {
        out.append(text.substr(last, p - last));
        out.append(to);
        last = p + from.size();
        p = text.find(from, last);
    }
    out.append(text.substr(last));
    return out;
}

bool IsInfoPageToRebuild(std::string_view page) {
    return text::Contains(page, kTitlePrefix) && !text::Contains(page, kRebuiltMarker);
}

std::string InfoNick(std::string_view page) {
    const std::size_t p = page.find(kTitlePrefix);
    const std::size_t q = page.find("</TITLE>");
    if (p == npos || q == npos)
        return {};
    const std::size_t start = p + kTitlePrefix.size() + 1;  // the blank after the prefix
    if (q <= start)
        return {};
    return std::string(page.substr(start, q - start));
}

std::string PageBase(std::string_view locationUrl, std::string_view capitalBase) {
    const std::size_t p = locationUrl.find("/inf.pl");
    if (p != npos)
        return std::string(locationUrl.substr(0, p));
    if (!capitalBase.empty() && capitalBase.back() == '/')
        capitalBase.remove_suffix(1);
    return std::string(capitalBase);
}

std::string AvatarCode(std::string_view avatarList, std::string_view nick) {
    if (nick.empty())
        return {};
    const std::size_t p = avatarList.find(nick);
    if (p == npos)
        return {};
    const std::size_t start = p + nick.size() + 1;
    if (start >= avatarList.size())
        return {};
    return std::string(avatarList.substr(start, 5));
}

std::string EquipmentSummary(const std::string& page, const Bd1dllFn& bd1dll) {
    std::array<long long, kKeyCount> v{};
    for (std::size_t k = 0; k < kKeyCount; ++k)
        v[k] = bd1dll(page, kKeys[k]);

    for (const Ring& r : kRings) {
        const auto n = static_cast<long long>(text::CountOf(page, r.image));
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

std::string RewriteInfoPage(std::string t, const InfoPageInputs& in) {
    // 1. The host the page's root-relative links point at.
    const std::string base = PageBase(in.locationUrl, in.capitalBase);

    // 2. The first right-aligned image.
    {
        const std::size_t a = t.find("<IMG");
        const std::size_t b = t.find("right border=0>");
        if (a != npos && b != npos && b > a)
            t.erase(a, b - a + 15);
    }

    // 3. The summary, from the page with the image paths as the game served them.
    if (const std::size_t hr = t.find("<HR>"); hr != npos) {
        const std::string block = in.bd1dll ? EquipmentSummary(t, in.bd1dll) : std::string();
        t.insert(hr, block);
    }

    // 4 to 6. Links to the page's own host, sources to the capital.
    t = ReplaceAll(t, "href=\"/", "href=\"" + base + "/");
    t = ReplaceAll(t, "src=\"/", "src=\"" + in.capitalBase);
    t = ReplaceAll(t, "src=\"i", "src=\"" + in.capitalBase + "i");

    // 7. The style sheet, once.
    if (const std::size_t p = t.find("href=\"i/main.css\""); p != npos)
        t.replace(p, 6, "href=\"" + in.capitalBase);

    // 8. One break before a rule, once.
    if (const std::size_t p = t.find("<BR>\r\n<HR>"); p != npos)
        t.erase(p, 10);

    // 9. The avatar, between the first table's end and the helmet's slot.
    const std::string code = AvatarCode(in.avatarList, in.viewedNick);
    if (!code.empty() && in.fetch) {
        const std::size_t end = t.find("</TBODY></TABLE>");
        const std::size_t helmet = t.find("<!--шлем-->"_wv);
        if (end != npos && helmet != npos) {
            if (const auto fragment = in.fetch(in.homeSite + "/varsel/foto/" + code + ".htm")) {
                const std::size_t g = end + 16;
                std::string out;
                out.reserve(t.size() + fragment->size() + 160);
                out.append(t, 0, g);
                out += "</TD><TD vAlign=top>";
                out += *fragment;
                out += "</TD><TD vAlign=top width=62>";
                out += "<TABLE cellSpacing=0 cellPadding=0 width=\"100%\" border=0><TBODY><TR>";
                out.append(t, helmet > g ? helmet : g, npos);
                t = std::move(out);
            }
        }
    }
    return t;
}

std::string MarkRebuilt(std::string page) {
    std::size_t p = page.find(kTitlePrefix);
    if (p == npos)
        p = 0;
    page.insert(p, kRebuiltMarker);
    return page;
}
