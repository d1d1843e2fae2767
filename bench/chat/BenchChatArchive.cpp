// The chat archive: reading and storing a chat page as it grows (a new page, and the same page
// shown again), and a search over a 1,000,000-line archive beside the bare FTS5 query on the
// same file. The archive of a million lines is made once under the temporary folder
// (varsel-bench-chat-1m.db) and used again by later runs. After the runs the search's ratio to
// the bare query is printed.
#include "chat/ChatArchive.h"
#include "chat/ChatPageReader.h"
#include "common/Cp1251.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (const char* s : {"привет", "бой", "арена", "кто", "на", "идёт", "клан", "завтра",
                              "вечером", "удачи", "воины", "зал", "квест", "меч", "щит", "броня"})
            w.push_back(cp1251::FromUtf8(s));
        return w;
    }();
    return words;
}

// A chat page of `lines` messages, numbered from `first` so that pages differ.
std::string Page(int lines, long long first) {
    std::string page = "<HTML><BODY><SCRIPT language=JavaScript>\r\nam(";
    for (int k = 0; k < lines; ++k) {
        const long long n = first + k;
        page += k ? "+\r\n'" : "'";
        page += "<font class=date>12:" + std::to_string(10 + n % 50) + "</font> [Игрок " +
                std::to_string(n % 97) + "] <font color=\"Navy\">" + Words()[n % 16] + " " +
                Words()[(n / 16) % 16] + " " + std::to_string(n) + "</font><BR>'";
    }
    return page + ");\r\n</SCRIPT></BODY></HTML>";
}

std::filesystem::path FreshFile(const char* name) {
    const auto file = std::filesystem::temp_directory_path() /
                      (std::string(name) + "-" + std::to_string(getpid()) + ".db");
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
    return file;
}

void RemoveDb(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
}

// Read and store a page of new lines.
void BM_StoreNewPage(benchmark::State& state) {
    const auto file = FreshFile("varsel-bench-chat-store");
    auto archive = ChatArchive::Open(file).archive;
    const int lines = int(state.range(0));
    long long first = 0;
    const std::time_t now = std::time(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const auto page = cp1251::Text::FromBytes(Page(lines, first));
        first += lines;
        state.ResumeTiming();
        const auto fresh = archive->Store("demo", "Hall", ReadChatPage(page, "demo"), now);
        benchmark::DoNotOptimize(fresh.size());
    }
    state.SetComplexityN(lines);
    archive.reset();
    RemoveDb(file);
}
BENCHMARK(BM_StoreNewPage)->RangeMultiplier(2)->Range(25, 1600)->Complexity(benchmark::oN);

// The same page shown again: every line is known.
void BM_StoreShownPage(benchmark::State& state) {
    const auto file = FreshFile("varsel-bench-chat-again");
    auto archive = ChatArchive::Open(file).archive;
    const int lines = int(state.range(0));
    const auto page = cp1251::Text::FromBytes(Page(lines, 0));
    const std::time_t now = std::time(nullptr);
    archive->Store("demo", "Hall", ReadChatPage(page, "demo"), now);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            archive->Store("demo", "Hall", ReadChatPage(page, "demo"), now).size());
    state.SetComplexityN(lines);
    archive.reset();
    RemoveDb(file);
}
BENCHMARK(BM_StoreShownPage)->RangeMultiplier(2)->Range(25, 1600)->Complexity(benchmark::oN);

constexpr long long kMillion = 1000000;

ChatArchive& Million() {
    static std::unique_ptr<ChatArchive> archive = [] {
        const auto file = std::filesystem::temp_directory_path() / "varsel-bench-chat-1m.db";
        auto a = ChatArchive::Open(file).archive;
        sqlite::Statement count = a->Database().Prepare("SELECT count(*) FROM lines");
        const long long have = count.Step() ? count.Int(0) : 0;
        if (have < kMillion) {
            std::fprintf(stderr, "making the archive of a million lines in %s…\n", file.c_str());
            const std::time_t now = std::time(nullptr);
            constexpr int kPage = 1000;
            for (long long first = have; first < kMillion; first += kPage) {
                // Pages of one day each, spread over the last three years.
                const std::time_t day = now - 86400 * ((kMillion - first) / kPage);
                a->Store("demo", "Hall",
                         ReadChatPage(cp1251::Text::FromBytes(Page(kPage, first)), "demo"), day);
            }
        }
        return a;
    }();
    return *archive;
}

struct SearchCase {
    const char* name;
    const char* words;  // UTF-8
    const char* sender;
};
constexpr SearchCase kCases[] = {
    {"common_word", "привет", ""},   // one line in 16
    {"two_words", "арена кто", ""},  // one in 256
    {"rare_number", "999999", ""},   // one line
    {"prefix", "вое", ""},           // "воины"
    {"sender", "", "Игрок 5"},       // the sender's name begins so
    {"word_and_sender", "бой", "Игрок 13"},
};

void BM_Search(benchmark::State& state) {
    ChatArchive& a = Million();
    const SearchCase& c = kCases[state.range(0)];
    ArchiveQuery q;
    q.words = c.words;
    q.sender = c.sender;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Search("demo", q).size());
    state.SetLabel(c.name);
}

// The bare FTS5 query `sql` (the match bound as ?1) for the case of `state`; `read` reads a
// row and says whether it counts.
template <class Read>
void RunBareQuery(benchmark::State& state, const char* sql, Read read) {
    ChatArchive& a = Million();
    const SearchCase& c = kCases[state.range(0)];
    sqlite::Statement st = a.Database().Prepare(sql);
    const std::string match = ChatArchive::MatchExpression(c.words, c.sender);
    for (auto _ : state) {
        st.Reset();
        st.Bind(1, match);
        int rows = 0;
        while (st.Step())
            rows += int(read(st));
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(c.name);
}

// The FTS5 query alone: the same match, newest first, the same page size, with the matched
// lines' sender and text (an index that gave no text would find nothing to show).
void BM_BareFts(benchmark::State& state) {
    RunBareQuery(state,
                 "SELECT rowid, sender, text FROM lines_fts WHERE lines_fts MATCH ?1 ORDER BY "
                 "rowid DESC LIMIT 200",
                 [](sqlite::Statement& st) { return !st.Text(2).empty(); });
}
// The same with row ids alone (no line read at all): the lower bound of any search.
void BM_BareFtsRowids(benchmark::State& state) {
    RunBareQuery(
        state, "SELECT rowid FROM lines_fts WHERE lines_fts MATCH ?1 ORDER BY rowid DESC LIMIT 200",
        [](sqlite::Statement&) { return true; });
}
BENCHMARK(BM_BareFtsRowids)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFts)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of repetitions where there are some.
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 &&
                !times.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nsearch / bare FTS5 query with the texts, and / with row ids only, on the same "
        "file (a million lines):\n");
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const std::string arg = "/" + std::to_string(k);
        const auto s = reporter.times.find("BM_Search" + arg);
        const auto b = reporter.times.find("BM_BareFts" + arg);
        const auto r = reporter.times.find("BM_BareFtsRowids" + arg);
        if (s == reporter.times.end() || b == reporter.times.end() || r == reporter.times.end())
            continue;
        std::printf("  %-16s %8.1f us / %8.1f us = %.2f, / %8.1f us = %.2f\n", kCases[k].name,
                    s->second, b->second, s->second / b->second, r->second, s->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}
