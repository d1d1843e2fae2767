// The chat archive on real SQLite files in a temporary folder: lines stored once, the search,
// files that are not databases, and stores killed at random moments.
#include "chat/ChatArchive.h"
#include "common/Cp1251.h"
#include "support/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

// Runs ChatArchive on real files and checks its promises: Store() returns just the lines it had
// not seen, Search() gives them back newest first, and the file survives garbage and sudden death.
// Records go in as Windows-1251, as a chat page delivers them, and come out as UTF-8, so expected
// texts are compared without conversion. Chat lines carry a time but no date, so each Store() is
// given a fixed moment from At() to place them.
ChatRecord Line(const std::string& time, const std::string& sender, const std::string& text,
                bool isPrivate = false, bool toMe = false) {
    ChatRecord r;
    r.time = time;
    r.sender = cp1251::FromUtf8(sender);
    r.colour = "Black";
    r.text = cp1251::FromUtf8(text);
    r.isPrivate = isPrivate;
    r.toMe = toMe;
    return r;
}

// Local time in June 2026: tm_year counts from 1900 and tm_mon from 0. With tm_isdst at -1, mktime
// itself finds out whether summer time applies. At(0, 4, 11) is 00:04 on 11 June.
std::time_t At(int hour, int minute, int day = 10) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 5;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// -1 stands for a statement that gave no row, so a failed query can't pass for a count of zero.
std::int64_t Count(ChatArchive& a, const char* sql) {
    sqlite::Statement st = a.Database().Prepare(sql);
    return st.Step() ? st.Int(0) : -1;
}

// A problem is reported here, but the pointer may still be null, so callers assert it before use.
std::unique_ptr<ChatArchive> OpenOk(const std::filesystem::path& file) {
    auto opened = ChatArchive::Open(file);
    EXPECT_EQ(opened.problem, "");
    return std::move(opened.archive);
}

std::vector<std::string> Texts(const std::vector<ArchivedLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

const std::string kMe = "demo";

// Zero for `from` or `to` leaves that end of the time range open.
ArchiveQuery Query(std::string words, std::string sender = {}, std::int64_t from = 0,
                   std::int64_t to = 0, bool onlyMine = false) {
    ArchiveQuery q;
    q.words = std::move(words);
    q.sender = std::move(sender);
    q.from = from;
    q.to = to;
    q.onlyMine = onlyMine;
    return q;
}

TEST(ChatArchive, StoresALineOnceHoweverOftenThePageShowsIt) {
    TempDir dir;
    auto a = OpenOk(dir.path() / "chat.db");
    ASSERT_TRUE(a);
    const std::vector<ChatRecord> first = {Line("12:00", "Ann", "hello"),
                                           Line("12:01", "Bob", "hi")};
    // Both lines are new, so both are returned.
    EXPECT_EQ(a->Store(kMe, "Hall", first, At(12, 2)).size(), 2u);
    std::vector<ChatRecord> second = first;
    second.push_back(Line("12:02", "Ann", "hello"));  // the same text later is a line of its own
    const auto fresh = a->Store(kMe, "Hall", second, At(12, 3));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].time, "12:02");
    // Another room, or another character who saw it, keeps its own copy.
    EXPECT_EQ(a->Store(kMe, "Square", first, At(12, 3)).size(), 2u);
    EXPECT_EQ(a->Store("Лучник", "Hall", first, At(12, 3)).size(), 2u);
    // 2 lines, then 1 new one, then 2 for the other room and 2 for the other character.
    EXPECT_EQ(Count(*a, "SELECT count(*) FROM lines"), 7);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "chat.db").c_str(), &st), 0);
    // Private messages are kept here, so the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ChatArchive, SearchFindsWordsSendersDatesAndPrivateLines) {
    TempDir dir;
    auto a = OpenOk(dir.path() / "chat.db");
    ASSERT_TRUE(a);
    a->Store(kMe, "Hall",
             {Line("10:00", "Лесная Ведьма", "Всем ПРИВЕТ, воины"),
              Line("10:01", "Тёмный Рыцарь", "Кто на бой?"),
              Line("10:02", "Тёмный Рыцарь", "private [demo] Привет, demo", true, true),
              Line("10:03", "demo", "private [Гоблин] ответ", true, false),
              Line("10:04", "Гоблин", "private [Лучник] не тебе", true, false)},
             At(10, 5, 10));
    // Stored as seen on the next day, so the date limits below have something to separate.
    a->Store(kMe, "Hall", {Line("09:00", "Гоблин", "привет на следующий день")}, At(9, 1, 11));
    struct Case {
        ArchiveQuery q;
        // The cases cover prefixes in any letter case, where all words must match ("ПРИВ ВОИН"
        // leaves one line), part of a sender's name, private lines sent to or by demo, and limits
        // on either side of midnight. The private line from Гоблин to Лучник is in the archive but
        // must not count as ours.
        std::vector<std::string> texts;  // newest first
    } cases[] = {
        {Query("привет"),
         {"привет на следующий день", "private [demo] Привет, demo", "Всем ПРИВЕТ, воины"}},
        {Query("ПРИВ ВОИН"), {"Всем ПРИВЕТ, воины"}},
        {Query("", "тёмный"), {"private [demo] Привет, demo", "Кто на бой?"}},
        {Query("привет", "Тёмный Рыцарь"), {"private [demo] Привет, demo"}},
        {Query("", "", 0, 0, true), {"private [Гоблин] ответ", "private [demo] Привет, demo"}},
        {Query("привет", "", At(0, 0, 11)), {"привет на следующий день"}},
        {Query("привет", "", 0, At(23, 59, 10)),
         {"private [demo] Привет, demo", "Всем ПРИВЕТ, воины"}},
        {Query("\"\" * ( )"), {}},
        {Query("нет-такого"), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const auto& t : c.texts)
            expected.push_back(t);
        const auto got = Texts(a->Search(kMe, c.q));
        // Quotes, stars and brackets have a meaning in the full-text query language. Here they
        // must leave no word at all rather than cause an error, so the search returns the 5 lines
        // of the first day and the 1 of the second.
        if (c.q.words == "\"\" * ( )")
            EXPECT_EQ(got.size(), 6u);  // nothing to search for: every line
        else
            EXPECT_EQ(got, expected) << c.q.words << " / " << c.q.sender;
    }
    EXPECT_TRUE(a->Search("Лучник", {}).empty());  // another character's archive
}

TEST(ChatArchive, PagesGoBackInTime) {
    TempDir dir;
    auto a = OpenOk(dir.path() / "chat.db");
    ASSERT_TRUE(a);
    std::vector<ChatRecord> page;
    for (int k = 0; k < 25; ++k)
        page.push_back(Line("11:" + std::string(k < 10 ? "0" : "") + std::to_string(k), "Ann",
                            "слово " + std::to_string(k)));
    a->Store(kMe, "Hall", page, At(12, 0));
    // With and without words, since paging must work the same for a plain listing and for a word
    // search.
    for (const std::string words : {"", "слово"}) {
        std::vector<std::string> all;
        ArchiveQuery q = Query(words);
        q.limit = 10;
        for (;;) {
            const auto lines = a->Search(kMe, q);
            if (lines.empty())
                break;
            for (const auto& l : lines)
                all.push_back(l.text);
            // The next page holds ids strictly below this one. If the line itself were included it
            // would come back each time and the loop would never end. The 25 lines arrive as 10,
            // 10 and 5, and the empty fourth page stops the loop.
            q.beforeId = lines.back().id;
        }
        ASSERT_EQ(all.size(), 25u) << words;
        EXPECT_EQ(all.front(), "слово 24");
        EXPECT_EQ(all.back(), "слово 0");
    }
}

TEST(ChatArchive, LineMomentIsTodayOrYesterday) {
    // Five minutes past midnight, so that a time from just before midnight belongs to the day
    // before.
    const std::time_t now = At(0, 5, 11);
    EXPECT_EQ(ChatArchive::LineMoment("00:04", now), At(0, 4, 11));
    // This is 30 seconds after `now` and still counts as today: a page clock slightly ahead must
    // not throw a line back by a whole day.
    EXPECT_EQ(ChatArchive::LineMoment("0:05:30", now), At(0, 5, 11) + 30);
    // Today's 23:59 would lie almost 24 hours ahead, so the line is from yesterday, 10 June.
    EXPECT_EQ(ChatArchive::LineMoment("23:59", now), At(23, 59, 10));
    // A time that can't be read falls back to `now`, so the line still gets a usable moment.
    for (const char* bad : {"", "25:00", "12", "12:60", "1:2:3:4", "ab", "123:00"})
        EXPECT_EQ(ChatArchive::LineMoment(bad, now), now) << bad;
}

TEST(ChatArchive, AFileThatIsNoDatabaseIsSetAsideAndANewOneStarted) {
    TempDir dir;
    const auto file = dir.path() / "chat.db";
    // The first name for a set-aside file is taken, so the archive must number the next ones and
    // never overwrite an earlier file.
    WriteFile(dir.path() / "chat.db.bad", "an older one");
    for (const std::string expectedBad : {"chat.db.bad.1", "chat.db.bad.2"}) {
        const std::string garbage(5000, 'x');
        WriteFile(file, garbage);
        // Declared inside the loop, so the archive is closed before the next round writes garbage
        // over its file.
        auto opened = ChatArchive::Open(file);
        ASSERT_TRUE(opened.archive);
        EXPECT_NE(opened.problem.find(expectedBad), std::string::npos) << opened.problem;
        EXPECT_EQ(opened.problem.find('\n'), std::string::npos);
        EXPECT_EQ(ReadFile(dir.path() / expectedBad), garbage);
        EXPECT_EQ(opened.archive->Store(kMe, "Hall", {Line("12:00", "Ann", "x")}, At(12, 1)).size(),
                  1u);
    }
    EXPECT_EQ(ReadFile(dir.path() / "chat.db.bad"), "an older one");
    // A good file opens as it is.
    auto again = ChatArchive::Open(file);
    EXPECT_EQ(again.problem, "");
    ASSERT_TRUE(again.archive);
    // One line, not two: the first round's line was in the file that the second round overwrote.
    EXPECT_EQ(again.archive->Search(kMe, {}).size(), 1u);
}

// Stores pages of five lines (each page also stored a second time) until killed; page numbers
// begin at `first`.
[[noreturn]] void StoreUntilKilled(const std::filesystem::path& file, int first) {
    // Runs in a forked child. _exit skips the exit handlers and buffered output inherited from the
    // test process, and the parent reports code 3 as a child that ended by itself.
    auto opened = ChatArchive::Open(file);
    if (!opened.archive)
        _exit(3);
    const std::time_t now = At(12, 0);
    for (int page = first;; ++page) {
        std::vector<ChatRecord> lines;
        // Time, sender and room are the same throughout, so the text alone tells lines apart: page
        // 100003 gives "100003 0" to "100003 4".
        for (int k = 0; k < 5; ++k)
            lines.push_back(Line("11:00", "Ann", std::to_string(page) + " " + std::to_string(k)));
        opened.archive->Store(kMe, "Hall", lines, now);
        // Must add nothing. A kill may land between the two calls or inside either of them.
        opened.archive->Store(kMe, "Hall", lines, now);
    }
}

TEST(ChatArchive, KillsDuringStoresLeaveNoTornOrDoubledLine) {
    TempDir dir;
    const auto file = dir.path() / "chat.db";
    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on the machine.
    std::mt19937 random(20260625);
    int killedMidway = 0;
    for (int round = 0; round < 200; ++round) {
        // The parent opens the database only after the last round, because an SQLite connection
        // must not be carried across a fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Each round has 100000 page numbers to itself, so pages of different rounds can't be
        // taken for repeats of each other.
        if (child == 0)
            StoreUntilKilled(file, round * 100000);
        // Between 2 and 25 ms, so kills can fall while the file is being opened as well as in the
        // middle of a store.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 25000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone and its file locks are released, before the next
        // child opens the same file.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        killedMidway += WTERMSIG(status) == SIGKILL;
    }
    EXPECT_EQ(killedMidway, 200);
    auto a = OpenOk(file);
    ASSERT_TRUE(a);
    sqlite::Statement check = a->Database().Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    // A command to the full-text index written as an insert: it adds no row, and fails if the
    // index is damaged.
    EXPECT_TRUE(a->Database().Exec("INSERT INTO lines_fts(lines_fts) VALUES('integrity-check')"))
        << a->Database().Error();
    // Every page whole (five lines), none twice, and the index has every line.
    EXPECT_EQ(Count(*a,
                    "SELECT count(*) FROM (SELECT substr(text, 1, instr(text, ' ')) AS page, "
                    "count(*) AS n FROM lines GROUP BY page HAVING n != 5)"),
              0);
    EXPECT_EQ(Count(*a, "SELECT count(*) - count(DISTINCT text) FROM lines"), 0);
    const std::int64_t lines = Count(*a, "SELECT count(*) FROM lines");
    // More than one page a round on average, which shows that the kills did not all come before
    // the first store.
    EXPECT_GT(lines, 200 * 5);
    // Ann sent each line, so a search of the index for that sender must find as many lines as the
    // table holds.
    EXPECT_EQ(Count(*a, "SELECT count(*) FROM lines_fts WHERE lines_fts MATCH 'sender : Ann'"),
              lines);
}

}  // namespace
