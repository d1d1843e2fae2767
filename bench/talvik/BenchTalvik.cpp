// BD1dll on information pages of 200 KB and 2 MB, beside its floor: one plain substring search
// of the page per row of the item table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

#include "common/Cp1251.h"
#include "talvik/ItemTable.h"
#include "talvik/Talvik.h"

namespace {

// Markup much like an information page: tables, images, links, closing tags (many "/" and
// "i"), then the worn items and the strength at the very end, so every search runs the page.
std::string Page(std::size_t size) {
    const std::string filler =
        "<TR><TD vAlign=top><A href=\"http://game.test/inf.pl?login=someone\" target=_blank>"
        "<IMG height=15 alt=\"info\" src=\"http://img.game.test/i/misc/inf.gif\" width=12 "
        "border=0></A> <B>someone</B> [7]</TD><TD><IMG src=\"http://img.game.test/i/align/1.gif\">"
        "</TD></TR>\r\n<TR><TD colSpan=2><SMALL>"_w +
        "Побед: 12 / Поражений: 3"_w + "</SMALL></TD></TR>\r\n";
    std::string page = "<HTML><HEAD><TITLE>Info</TITLE></HEAD><BODY><TABLE><TBODY>\r\n";
    const std::string tail =
        "<IMG src=\"http://img.game.test/i/axe4.gif\"><IMG "
        "src=\"http://img.game.test/i/armor4.gif\">"
        "<IMG src=\"http://img.game.test/i/helmet6.gif\"><IMG "
        "src=\"http://img.game.test/i/ring1.gif\">"
        "Сила: 41<BR>Ловкость: 3<BR></TBODY></TABLE></BODY></HTML>"_w;
    while (page.size() + filler.size() + tail.size() < size)
        page += filler;
    page += tail;
    return page;
}

const std::string& PageOf(std::int64_t kb) {
    static const std::string small = Page(200 * 1024);
    static const std::string big = Page(2 * 1024 * 1024);
    return kb < 1024 ? small : big;
}

void Bd1dllItems(benchmark::State& state) {
    const auto& page = PageOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(BD1dll(page.c_str(), "mani"));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void Bd1dllStrength(benchmark::State& state) {
    const auto& page = PageOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(BD1dll(page.c_str(), "si_max"));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// The floor: 129 searches with the standard library's substring search.
void Floor129Find(benchmark::State& state) {
    const std::string_view page = PageOf(state.range(0));
    for (auto _ : state) {
        int found = 0;
        for (const auto& row : talvik::ItemTable)
            found += page.find(row.image) != std::string_view::npos;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// The same floor with the C library's memmem.
void Floor129Memmem(benchmark::State& state) {
    const std::string_view page = PageOf(state.range(0));
    for (auto _ : state) {
        int found = 0;
        for (const auto& row : talvik::ItemTable)
            found +=
                memmem(page.data(), page.size(), row.image.data(), row.image.size()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

BENCHMARK(Bd1dllItems)->Arg(200)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bd1dllStrength)->Arg(200)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor129Find)->Arg(200)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor129Memmem)->Arg(200)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
