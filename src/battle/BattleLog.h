// Readers of the two pages the private-in-battle panel fetches: the short information answer that
// names the character's battle, and the battle's log page with both teams. Both take any bytes
// and run in one pass over them; a missing marker gives the empty result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text between "battle_id=" and the first "level=", less the one line-break character just
// before "level="; empty when "battle_id=" is missing or "level=" does not follow it.
[[nodiscard]] std::string ReadBattleId(std::string_view answer);

// A battle id shorter than this means "not in battle".
inline constexpr std::size_t kMinBattleIdLength = 6;

struct BattleTeams {
    bool isLog = false;  // the page carries "Тип боя"; otherwise both lists are empty
    std::vector<std::string> secondTeam;  // the second team of the log (List1)
    std::vector<std::string> firstTeam;   // the first team of the log (List2)
};

// Team entries ("name [level]") cut out of the log page text. A "<B>" with no "]" after it, or a
// "]" standing before its "<B>", gives no entry (the game's cut would add an empty line).
[[nodiscard]] BattleTeams ReadBattleTeams(std::string_view page);

// The entries of one team text, in order (exposed for the tests).
[[nodiscard]] std::vector<std::string> CutTeamEntries(std::string_view teamText);

// The name of a list entry: everything before the blank in front of the first "["; an entry
// without "[" is a name as it is.
[[nodiscard]] std::string EntryName(std::string_view entry);

struct TeamCaptions {
    std::string secondTeamCaption;  // XPGroupBox15, over List1
    std::string firstTeamCaption;   // XPGroupBox16, over List2
};

// "Команда 2/1: - (n)", or "Союзники"/"Противники" where one list holds `login` + " [" + level +
// "]" for a level 0..21, letter case ignored (List2 wins when both do).
[[nodiscard]] TeamCaptions CaptionTeams(const std::vector<std::string>& secondTeam,
                                        const std::vector<std::string>& firstTeam,
                                        std::string_view login);

// Windows-1251 texts equal with letter case ignored (Latin and Cyrillic letters).
[[nodiscard]] bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// " private [" + name + "] " put in front of `text` for each name in turn, so the tags stand in
// reverse order and `text` stays at the end.
[[nodiscard]] std::string PrependPrivateTags(const std::vector<std::string>& names,
                                             std::string_view text);
