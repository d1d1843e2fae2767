// BuildInfoPage's text work (the checks, the nick, rewrite steps 1 to 9 and the marker) on
// generated information pages of 1 MB and 8 MB full of links and sources. "Fake" asks a
// constant calculator, "Library" the real one (17 calls over the whole page).
// BENCH_W2_KEEP_HEAP=1 keeps freed memory in the process between iterations (no fresh zeroed
// pages for every 8 MB buffer), which leaves the text work alone in the figures.
#include "common/Cp1251.h"
#include "talvik/Talvik.h"
#include "w2/InfoPage.h"

#include <cstdlib>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

std::string GeneratedInfoPage(std::size_t bytes) {
    std::string s =
        "  <HTML><HEAD><TITLE>Информация о Тестер</TITLE>\r\n"
        "<LINK href=\"i/main.css\" rel=stylesheet type=\"text/css\">\r\n</HEAD>\r\n"
        "<BODY bgColor=#e2e0e0>\r\n<IMG src=\"i/misc/top.gif\" align=right border=0>\r\n"
        "<TABLE cellSpacing=0 cellPadding=0 border=0><TBODY><TR><TD><B>Тестер</B></TD></TR>"
        "</TBODY></TABLE>\r\n<TABLE><TBODY><TR><TD vAlign=top width=62>\r\n"
        "<!--шлем--><IMG src=\"i/helmet4.gif\"><BR>\r\n<!--оружие--><IMG alt=\"Меч +3\" "
        "src=\"i/sword4.gif\"><BR>\r\n<!--броня--><IMG src=\"i/armor2.gif\"><BR>\r\n"
        "<IMG src=\"i/ring5.gif\"></TD><TD>Сила: 15<BR>Ловкость: 12<BR>\r\n<HR>\r\n"_w;
    const std::string chunk =
        "<A href=\"/inf.pl?login=Друг\" target=_blank>Друг</A> <IMG src=\"/i/align_1.gif\">"
        "<IMG src=\"i/inf.gif\" width=12> <A href=\"http://other.example/x\">x</A> "
        "<A href=\"/forum/?t=1\">тема</A> текст страницы<BR>\r\n"_w;
    s.reserve(bytes + chunk.size() + 200);
    while (s.size() < bytes)
        s += chunk;
    s += "<BR>\r\n<HR>\r\nРодился: 01.01.2004</TD></TR></TBODY></TABLE>\r\n</BODY></HTML>\r\n"_w;
    return s;
}

void Run(benchmark::State& state, const Bd1dllFn& bd1dll) {
    const std::string page = GeneratedInfoPage(std::size_t(state.range(0)) << 20);
    const std::string avatarList = "Друг=av002 Тестер=av001"_w;
    for (auto _ : state) {
        if (!IsInfoPageToRebuild(page))
            state.SkipWithError("not an information page");
        InfoPageInputs in;
        in.locationUrl = "http://127.0.0.1:8080/suncity/inf.pl?login=x";
        in.capitalBase = "http://127.0.0.1:8080/capitalcity/";
        in.homeSite = "http://127.0.0.1:8080/home";
        in.avatarList = avatarList;
        in.viewedNick = InfoNick(page);
        in.bd1dll = bd1dll;
        in.markRebuilt = true;
        in.fetch = [](const std::string&) {
            return std::optional<std::string>("<IMG src=\"http://a/av001.gif\">");
        };
        std::string rebuilt = RewriteInfoPage(page, in);
        benchmark::DoNotOptimize(rebuilt.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
}

void BM_BuildInfoPage_Fake(benchmark::State& state) {
    Run(state, [](const std::string&, const char*) { return 1; });
}

void BM_BuildInfoPage_Library(benchmark::State& state) {
    Run(state, [](const std::string& page, const char* key) { return BD1dll(page.c_str(), key); });
}

}  // namespace

BENCHMARK(BM_BuildInfoPage_Fake)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInfoPage_Library)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    if (std::getenv("BENCH_W2_KEEP_HEAP")) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
