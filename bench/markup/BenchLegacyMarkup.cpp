// ToLegacyMarkup against gumbo's parse alone on game-like pages of 100 KB, 1 MB and 8 MB.
#include "browser/LegacyMarkup.h"

#include "common/Cp1251.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

namespace {

// An inventory-like page: nested tables, item rows with links, images, fonts, comments, a
// script and Cyrillic text, repeated up to `bytes`.
std::string GamePage(std::size_t bytes) {
    std::string page =
        "<html><head><title>Инвентарь</title><meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=windows-1251\"><link rel=stylesheet href=\"i/main.css\">"
        "<script>function go(u){ if (u != '' && top.frames.length > 0) location = u; }</script>"
        "</head><body bgcolor=#D7D7D7 leftmargin=0 topmargin=0>\n"
        "<!--Рюкзак-->\n<table width=100% cellspacing=1 cellpadding=2 bgcolor=#A5A5A5>\n"
        "<tr><td colspan=2 align=center><b>Рюкзак (масса: 25/120)</b></td></tr>\n"_w;
    const std::string tail = "</table>\n</body></html>\n";
    for (unsigned n = 1000001; page.size() + tail.size() < bytes; ++n) {
        const std::string num = std::to_string(n);
        page +=
            "<tr bgcolor=#D5D5D5><td align=center width=150><img src=\"http://img.example/"
            "i/items/helmet" +
            num +
            ".gif\" border=0><br>\n<a href=\"main.pl?edit=1&set=1"
            "&n=" +
            num +
            "&1983452\">надеть</a></td><td valign=top>\n"
            "<a href=\"/encicl/object/helmet" +
            num +
            ".html\" target=_blank>Шлем воина</a> "
            "(Масса: 5)<br>\n<small>Цена: 12 кр.</small>&nbsp;<font color=maroon>"
            "Долговечность: 0/20</font><br>\n</td></tr>\n"_w;
    }
    return page + tail;
}

const std::string& Page(std::size_t bytes) {
    static std::string small = GamePage(100 * 1024), medium = GamePage(1024 * 1024),
                       large = GamePage(8 * 1024 * 1024);
    return bytes <= 100 * 1024 ? small : bytes <= 1024 * 1024 ? medium : large;
}

void BM_GumboParseOnly(benchmark::State& state) {
    // The parser's own work on the UTF-8 text, tree released by gumbo.
    const std::string utf8 = cp1251::ToUtf8(Page(std::size_t(state.range(0))));
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    for (auto _ : state) {
        GumboOutput* out = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
        benchmark::DoNotOptimize(out->root);
        gumbo_destroy_output(&options, out);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(utf8.size()));
}

void BM_ToLegacyMarkup(benchmark::State& state) {
    const std::string& page = Page(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToLegacyMarkup(page));
    state.SetBytesProcessed(state.iterations() * int64_t(page.size()));
}

}  // namespace

BENCHMARK(BM_GumboParseOnly)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToLegacyMarkup)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
