// Any bytes as the two pages the private-in-battle panel reads (split at the first NUL: the
// short information answer, then the battle log page): the readers take them, the id follows
// its marker, and every team entry is a whole "<B>…]" cut with a name.
#include "battle/BattleLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    const std::string_view answer = input.substr(0, nul);
    const std::string_view page =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const std::string id = ReadBattleId(answer);
    if (!id.empty() && answer.find("battle_id=") == std::string_view::npos)
        std::abort();
    const BattleTeams teams = ReadBattleTeams(page);
    if (!teams.isLog && (!teams.list1.empty() || !teams.list2.empty()))
        std::abort();
    for (const auto* list : {&teams.list1, &teams.list2})
        for (const std::string& entry : *list)
            if (entry.empty() || EntryName(entry).size() > entry.size())
                std::abort();
    (void)CaptionTeams(teams.list1, teams.list2, answer.substr(0, 30));
    (void)PrependPrivateTags(teams.list1, "text");
    return 0;
}
