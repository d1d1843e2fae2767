#include "battle/BattleLog.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <array>

// The game's client cut the log page with "delete N characters at the first marker" steps and a
// working text whose front was removed entry by entry. Here each step is one splice or one offset
// moved forward, and every search starts where text not yet searched begins.

namespace {

constexpr std::string_view kBattleIdKey = "battle_id=";
constexpr std::string_view kLevelKey = "level=";
constexpr std::string_view kLogMarker = "Тип боя"_wv;
constexpr std::string_view kPageEnd = "</HTML>";
constexpr std::string_view kChallenge = "бросили вызов друг другу"_wv;
constexpr std::string_view kBattleDescription = "dsc>(Бой"_wv;
constexpr std::string_view kBold = "<B>";
constexpr std::string_view kBoldEnd = "</B>";
constexpr std::string_view kTeamEnd = "</font>";
constexpr std::string_view kLevelEnd = "]";

constexpr auto npos = std::string_view::npos;

// Deletes `count` characters at the first `marker` (to the end of the text at most); a marker
// that is not found deletes nothing. `text` views either the caller's bytes or `store`; a cut
// that reaches the end (the usual case) only shortens the view.
void DeleteAtMarker(std::string_view& text, std::string& store, std::string_view marker,
                    std::size_t count) {
    const std::size_t m = text.find(marker);
    if (m == npos)
        return;
    if (count >= text.size() - m) {
        text = text.substr(0, m);
        return;
    }
    std::string joined;
    joined.reserve(text.size() - count);
    joined.append(text.substr(0, m));
    joined.append(text.substr(m + count));
    store.swap(joined);
    text = store;
}

// Lower-case form of each Windows-1251 byte, from the code points: Latin A-Z, Cyrillic А-Я and
// the Ѐ-Џ row, Ґ.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        char32_t cp = cp1251::ToUnicode(static_cast<unsigned char>(b));
        if (cp >= U'A' && cp <= U'Z')
            cp += 0x20;
        else if (cp >= 0x0410 && cp <= 0x042F)
            cp += 0x20;
        else if (cp >= 0x0400 && cp <= 0x040F)
            cp += 0x50;
        else if (cp == 0x0490)
            cp = 0x0491;
        t[std::size_t(b)] = static_cast<unsigned char>(cp1251::FromUnicode(cp));
    }
    return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

}  // namespace

std::string ReadBattleId(std::string_view answer) {
    const std::size_t p = answer.find(kBattleIdKey);
    const std::size_t q = answer.find(kLevelKey);
    if (p == npos || q == npos)
        return {};
    // 1-based q - p - 11 characters from just after the key.
    const long long count = static_cast<long long>(q) - static_cast<long long>(p) - 11;
    if (count <= 0)
        return {};
    return std::string(answer.substr(p + kBattleIdKey.size(), static_cast<std::size_t>(count)));
}

std::vector<std::string> CutTeamEntries(std::string_view t) {
    std::vector<std::string> entries;
    std::size_t cur = 0;  // the working text is t[cur..]
    std::size_t b = t.find(kBold), r = t.find(kLevelEnd);
    while (cur < t.size()) {
        if (b != npos && b < cur)
            b = t.find(kBold, cur);
        if (b == npos)
            break;
        if (r != npos && r < cur)
            r = t.find(kLevelEnd, cur);
        // No "]" left: the game's cut only yields empty entries from here on.
        if (r == npos)
            break;
        if (r > b + 2) {
            std::string entry(t.substr(b + 3, r - b - 2));
            if (const std::size_t e = entry.find(kBoldEnd); e != npos)
                entry.erase(e, kBoldEnd.size());
            entries.push_back(std::move(entry));
        }
        // Through "]" and one character more.
        cur = r + 2;
    }
    return entries;
}

BattleTeams ReadBattleTeams(std::string_view page) {
    BattleTeams teams;
    if (page.find(kLogMarker) == npos)
        return teams;
    teams.isLog = true;
    // Both cuts delete the 1-based position of "</HTML>" plus 7 characters: on a whole page that
    // is the marker and everything after it.
    const std::size_t h = page.find(kPageEnd);
    const std::size_t cut = (h == npos ? 0 : h + 1) + 7;
    std::string store;
    std::string_view t = page;
    DeleteAtMarker(t, store, kChallenge, cut);
    DeleteAtMarker(t, store, kBattleDescription, cut);
    if (const std::size_t b = t.find(kBold); b != npos)
        t.remove_prefix(b);
    const std::size_t f = t.find(kTeamEnd);
    const std::size_t f1 = f == npos ? 0 : f + 1;  // team A: up to the "<" of "</font>"
    const std::string_view teamA = t.substr(0, f1);
    const std::string_view teamB = text::DropFront(t, static_cast<long long>(f1) + 9);
    teams.secondTeam = CutTeamEntries(teamB);
    teams.firstTeam = CutTeamEntries(teamA);
    return teams;
}

std::string EntryName(std::string_view entry) {
    const std::size_t p = entry.find('[');
    if (p == npos)
        return std::string(entry);
    return p == 0 ? std::string() : std::string(entry.substr(0, p - 1));
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

TeamCaptions CaptionTeams(const std::vector<std::string>& secondTeam,
                          const std::vector<std::string>& firstTeam, std::string_view login) {
    const std::string secondCount = std::to_string(secondTeam.size()),
                      firstCount = std::to_string(firstTeam.size());
    TeamCaptions c{"Команда 2: - ("_w + secondCount + ")", "Команда 1: - ("_w + firstCount + ")"};
    const auto holds = [login](const std::vector<std::string>& list) {
        for (int level = 0; level <= 21; ++level) {
            const std::string wanted = std::string(login) + " [" + std::to_string(level) + "]";
            for (const std::string& entry : list)
                if (SameTextIgnoringCase(entry, wanted))
                    return true;
        }
        return false;
    };
    if (holds(secondTeam)) {
        c.secondTeamCaption = "Союзники: - ("_w + secondCount + ")";
        c.firstTeamCaption = "Противники: - ("_w + firstCount + ")";
    }
    if (holds(firstTeam)) {
        c.firstTeamCaption = "Союзники: - ("_w + firstCount + ")";
        c.secondTeamCaption = "Противники: - ("_w + secondCount + ")";
    }
    return c;
}

std::string PrependPrivateTags(const std::vector<std::string>& names, std::string_view text) {
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        out += " private [" + *it + "] ";
    out += text;
    return out;
}
