// The backpack reader on big inventory pages: the scan must stay linear in the page size.
#include "common/Cp1251.h"
#include "equipment/BackpackReader.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string PutOnRow(int i) {
    const std::string code = "helmet" + std::to_string(i);
    return "<FONT class=item><A href=\"main.pl?set=" + code + "&amp;n=" + std::to_string(1000 + i) +
           "&amp;tmp=0\">"_w + "надеть"_w + "</A> <IMG src=\"i/items/" + code +
           ".gif\" width=20 height=20> <A href=\"/encicl/object/" + code +
           ".html\" target=_blank>"_w + "Шлем воина"_w + "</A> (масса: 2)</FONT><BR>\r\n"_w;
}

std::string PlainRow(int i) {
    return "<FONT class=item><IMG src=\"i/items/ore.gif\" width=20 height=20> <A "
           "href=\"/encicl/object/ore" +
           std::to_string(i) + ".html\" target=_blank>" + "Кусок руды"_w +
           "</A> (масса: 5)</FONT><BR>\r\n"_w;
}

// An inventory page of about `bytes`: rows that cannot be put on, with 25 put-on rows spread
// evenly over it (the last near the end), or with one lone "надеть" after the last row end.
std::string Page(std::size_t bytes, bool items) {
    std::string page =
        "  <HTML><HEAD><TITLE>Инвентарь</TITLE></HEAD>\r\n<BODY><B>Рюкзак (масса: 25/120)</B>"
        "<BR>\r\n<!--Рюкзак-->\r\n"_w;
    const std::size_t rowSize = PlainRow(0).size();
    const std::size_t rows = bytes / rowSize;
    const std::size_t every = rows / 25;
    int placed = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        if (items && placed < 25 && r % every == every - 1)
            page += PutOnRow(++placed);
        else
            page += PlainRow(int(r));
    }
    if (!items)
        page += "надеть"_w;
    return page + "</BODY></HTML>\r\n";
}

void Read(benchmark::State& state, bool items) {
    const std::string page = Page(std::size_t(state.range(0)) << 20, items);
    std::size_t found = 0;
    for (auto _ : state) {
        const BackpackPage p = ReadBackpackPage(page);
        found = p.items.size();
        benchmark::DoNotOptimize(found);
    }
    if (found != (items ? 25u : 0u))
        state.SkipWithError("wrong number of items");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
    state.counters["items"] = double(found);
}

void BM_ReadBackpack25Items(benchmark::State& state) {
    Read(state, true);
}
void BM_ReadBackpackTrailingPutOn(benchmark::State& state) {
    Read(state, false);
}

}  // namespace

BENCHMARK(BM_ReadBackpack25Items)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackpackTrailingPutOn)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
