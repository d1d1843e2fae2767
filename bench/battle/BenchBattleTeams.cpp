// The team-list reader on big battle-log pages: it must stay linear in the page size.
#include "battle/BattleLog.h"
#include "common/Cp1251.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// The level i % 22 runs from 0 to 21, so fighter 25 reads "[3]". The last entry of a team ends in
// ", " too.
std::string Fighter(std::size_t i) {
    return "<B>Fighter" + std::to_string(i) + "</B> [" + std::to_string(i % 22) + "], ";
}

// A log page of about `bytes`. Mass battle: both teams fill the page. Long battle: two small
// teams, then turns (cut away by the reader). Stray brackets: "]" before every "<B>".
enum class Shape { MassBattle, LongBattle, StrayBrackets };

std::string Page(std::size_t bytes, Shape shape) {
    std::string page = "<HTML><BODY><font class=date>12:00</font> <font color=red>";
    const std::size_t half = shape == Shape::MassBattle ? bytes / 2 : 200;
    std::size_t i = 0;
    // Appends whole entries until the page has grown by at least `size` bytes. Both calls share
    // `i`, so no name appears in both teams. In a long battle 200 bytes give fighters 0 to 9 (21
    // bytes each), then 10 to 18 (23 bytes each).
    const auto team = [&](std::size_t size) {
        const std::size_t end = page.size() + size;
        while (page.size() < end)
            page += shape == Shape::StrayBrackets ? "] x" + Fighter(i++) : Fighter(i++);
    };
    // `half` is 200 for every shape but the mass battle, so stray brackets take their size here.
    team(shape == Shape::StrayBrackets ? bytes / 2 : half);
    page += "</font> и <font color=blue>"_w;
    team(shape == Shape::StrayBrackets ? bytes / 2 : half);
    page += "</font> бросили вызов друг другу.<BR>\r\n"_w;
    page += "<font class=dsc>(Бой 123456789) Тип боя: с оружием</font><BR>\r\n"_w;
    // Adds turns to the long battle alone: in the other shapes the two halves and the markup
    // already exceed `bytes`.
    while (page.size() < bytes)
        page += "<B>Fighter1</B> [8] ударил <B>Fighter2</B> [9] на -12 [88/120]<BR>\r\n"_w;
    return page + "</BODY></HTML>\r\n";
}

void Read(benchmark::State& state, Shape shape) {
    const std::string page = Page(std::size_t(state.range(0)) << 20, shape);
    std::size_t entries = 0;
    for (auto _ : state) {
        const BattleTeams t = ReadBattleTeams(page);
        entries = t.secondTeam.size() + t.firstTeam.size();
        benchmark::DoNotOptimize(entries);
    }
    // A reader that found nobody would otherwise show a fine speed for no work.
    if (entries == 0)
        state.SkipWithError("no entries");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
    state.counters["entries"] = double(entries);
}

void BM_ReadTeamsMassBattle(benchmark::State& state) {
    Read(state, Shape::MassBattle);
}
void BM_ReadTeamsLongBattle(benchmark::State& state) {
    Read(state, Shape::LongBattle);
}
void BM_ReadTeamsStrayBrackets(benchmark::State& state) {
    Read(state, Shape::StrayBrackets);
}

}  // namespace

// A linear reader needs about eight times as long for 8 MB as for 1 MB, so bytes per second stay
// level.
BENCHMARK(BM_ReadTeamsMassBattle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTeamsLongBattle)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTeamsStrayBrackets)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
