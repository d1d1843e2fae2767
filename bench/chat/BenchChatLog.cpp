// The chat log rewrite and the whole save on generated chat pages of 1 MB and 8 MB: script
// strings of messages joined by "+", single quotes, relative images, the closing "top.rld"
// script.
// BENCH_CHAT_KEEP_HEAP=1 keeps freed memory in the process between iterations (no fresh zeroed
// pages for every 8 MB buffer), which leaves the text work alone in the figures.
#include "chat/ChatLog.h"
#include "common/Cp1251.h"

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

std::string GeneratedChatPage(std::size_t bytes) {
    std::string s = "  <HTML><HEAD><TITLE>Чат</TITLE>\r\n<SCRIPT>\r\nfunction add(s) { }\r\nadd("_w;
    const std::string chunk =
        "'<font class=date>12:01</font> [<B>Алиса</B>] <font color=\"'+'Navy'+'\">Привет, "
        "как дела? <IMG src=\"i/smile/1.gif\"> it\\'s >+ fine</font><BR>'+\r\n"_w;
    s.reserve(bytes + chunk.size() + 200);
    while (s.size() < bytes)
        s += chunk;
    s += "'');\r\nif (top.rld) top.rld();\r\n</SCRIPT>\r\n</HEAD>\r\n<BODY></BODY></HTML>\r\n";
    return s;
}

void BM_RewriteChatLog(benchmark::State& state) {
    const std::string page = GeneratedChatPage(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        std::string saved = RewriteChatLog(page, "http://127.0.0.1:8080/capitalcity/");
        benchmark::DoNotOptimize(saved.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
}

// The whole save: the rewrite, and its lines written into logchat.htm, which replaces the file
// of the iteration before (in BENCH_CHAT_DIR, else a fresh folder under /tmp).
void BM_SavedFile(benchmark::State& state) {
    const std::string page = GeneratedChatPage(std::size_t(state.range(0)) << 20);
    const char* dir = std::getenv("BENCH_CHAT_DIR");
    std::string folder = dir ? dir : "/tmp/bench-chat-XXXXXX";
    if (!dir && !::mkdtemp(folder.data())) {
        state.SkipWithError("no folder for the file");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "logchat.htm";
    for (auto _ : state) {
        if (!SaveChatLog(file, page, "http://127.0.0.1:8080/capitalcity/")) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!dir)
        std::filesystem::remove(folder, ec);
}

}  // namespace

BENCHMARK(BM_RewriteChatLog)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    if (std::getenv("BENCH_CHAT_KEEP_HEAP")) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
