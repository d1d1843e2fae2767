// Any bytes as the battle-id answer and as the battle's log page: the readers never fail, an
// answer without "battle_id=" names no battle, and a page without "Тип боя" gives no teams.
#include "battle/BattleLog.h"
#include "common/Cp1251.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string id = ReadBattleId(bytes);
    if (!id.empty() && bytes.find("battle_id=") == std::string_view::npos)
        std::abort();
    const BattleTeams teams = ReadBattleTeams(bytes);
    if (!teams.isLog && (!teams.secondTeam.empty() || !teams.firstTeam.empty()))
        std::abort();
    for (const auto* list : {&teams.secondTeam, &teams.firstTeam})
        for (const std::string& entry : *list)
            if (entry.empty() || entry.size() > size)
                std::abort();
    (void)CaptionTeams(teams.secondTeam, teams.firstTeam, "Strelok");
    return 0;
}
