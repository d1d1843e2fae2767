/*
 * Checks the readers that pull a battle id and two team lists out of the game's answers, and the
 * helpers that turn those into captions, chat text and addresses. Expected results come from
 * hand-written cases and from slow Literal functions that repeat the cutting step by step. Those
 * functions rest on Pos, Copy and Delete, whose handling of 0 and of oversized counts decides what
 * a missing marker does. The generated-page test runs both kinds of reader over random mixes of
 * markers and compares them once WithoutEmpty has dropped the blank entries.
 */
#include "battle/BattleLog.h"
#include "battle/BattleRequests.h"

#include "common/Cp1251.h"
#include "w2/LinkTable.h"

#include "support/Files.h"
#include "support/RandomPage.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <random>

namespace {

// The game client's steps, literally: 1-based positions, 0 for "not found", a working text cut
// from the front. Quadratic; kept only as the yardstick for the one-pass readers.
using N = long long;
N Pos(const std::string& needle, const std::string& hay) {
    const auto p = hay.find(needle);
    return p == std::string::npos ? 0 : N(p) + 1;
}
std::string Copy(const std::string& s, N start, N count) {
    // The size check keeps substr from throwing. A count that runs past the end is allowed, since
    // substr stops at the end of the text.
    if (count <= 0 || start > N(s.size()))
        return {};
    // A start below 1 moves to 1 but the count stays whole, so the piece is not shortened by the
    // part in front of the text.
    if (start < 1)
        start = 1;
    return s.substr(std::size_t(start - 1), std::size_t(count));
}
void Delete(std::string& s, N index, N count) {
    // Index 0 is what Pos gives for a missing marker, so a cut that starts at a missing marker
    // leaves the text as it is.
    if (index < 1 || index > N(s.size()) || count <= 0)
        return;
    s.erase(std::size_t(index - 1), std::size_t(count));
}

std::string LiteralBattleId(const std::string& answer) {
    const N p = Pos("battle_id=", answer), q = Pos("level=", answer);
    if (p == 0)
        return {};
    // The marker has 10 characters, so the value starts at p + 10; the count stops one short of
    // "level=" to leave out the line break. For "battle_id=12345\nlevel=3", p is 1 and q is 17,
    // giving 5 characters. A missing or earlier "level=" makes the count negative, and Copy
    // returns an empty text.
    return Copy(answer, p + 10, q - p - 11);
}

// Every entry the game's loop appends, empty ones included.
std::vector<std::string> LiteralCut(std::string t) {
    std::vector<std::string> list;
    while (Pos("<B>", t) > 0) {
        const N b = Pos("<B>", t), r = Pos("]", t);
        // The count takes the closing bracket along. In "<B>N</B> [8], ..." b is 1 and r is 12, so
        // 9 characters from position 4 give "N</B> [8]", and the next step turns that into "N
        // [8]". With no "]", or one before the tag, the count is negative and the entry is empty.
        std::string entry = Copy(t, b + 3, r - b - 2);
        Delete(entry, Pos("</B>", entry), 4);
        list.push_back(entry);
        // Removes everything up to the bracket and one character more, such as the comma. With r
        // at 0 one character still goes, which is what lets the loop end on a text without "]".
        Delete(t, 1, r + 1);
    }
    return list;
}

BattleTeams LiteralTeams(std::string t) {
    BattleTeams teams;
    if (Pos("Тип боя"_w, t) == 0)
        return teams;
    teams.isLog = true;
    // Measured once and used as a length below. After the cuts it is larger than what remains, and
    // erase stops at the end. Without "</HTML>" it is 0, so each cut takes just 7 characters.
    const N h = Pos("</HTML>", t);
    Delete(t, Pos("бросили вызов друг другу"_w, t), h + 7);
    Delete(t, Pos("dsc>(Бой"_w, t), h + 7);
    // Without a "<B>" the count is -1 and nothing is cut.
    Delete(t, 1, Pos("<B>", t) - 1);
    const N f = Pos("</font>", t);
    // Team A must be copied before the next step removes it. The copy ends with the "<" of
    // "</font>", which does no harm because LiteralCut takes entries up to "]".
    const std::string a = Copy(t, 1, f);
    // Covers the text before "</font>", its 7 characters and the 3 of " и " behind it. Without the
    // tag f is 0 and the first 9 characters of team B go instead.
    Delete(t, 1, f + 9);
    teams.secondTeam = LiteralCut(t);
    teams.firstTeam = LiteralCut(a);
    return teams;
}

// The readers leave out the empty entries the game's loop would add.
std::vector<std::string> WithoutEmpty(std::vector<std::string> v) {
    std::erase(v, std::string());
    return v;
}

// The brackets make entry borders visible: an empty list gives "", while a list with one empty
// entry gives "[]".
std::string Show(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v)
        s += "[" + cp1251::ToUtf8(e) + "]";
    return s;
}

// A log page as the game writes it: team A, "</font>", team B, the challenge, then the
// description with the battle type and the turns.
std::string LogPage(const std::vector<std::string>& teamA, const std::vector<std::string>& teamB) {
    const auto team = [](const std::vector<std::string>& names) {
        std::string t;
        for (std::size_t i = 0; i < names.size(); ++i)
            t += (i ? ", " : "") + names[i];
        return t;
    };
    // The turn line "<B>Ход 1</B> [1]" has the same shape as a fighter's entry. It stands after
    // the challenge text, so a reader that did not stop there would count it as a fighter of team
    // B.
    return "<HTML><HEAD><title>Лог боя</title></HEAD><BODY>\r\n<font class=date>12:00</font> "_w
           "<font color=#AF6732>" +
           team(teamA) + "</font> и <font color=#004080>"_w + team(teamB) +
           "</font> бросили вызов друг другу.<BR>\r\n"_w
           "<font class=dsc>(Бой 12345678) Тип боя: с оружием</font><BR>\r\n"_w
           "<B>Ход 1</B> [1] удар<BR>\r\n</BODY></HTML>\r\n"_w;
}

// A page as the emulator answers it (tests/fixtures/battle).
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VARSEL_FIXTURES");
    const std::string page =
        ReadFile(std::string(dir ? dir : "tests/fixtures") + "/battle/" + name);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value. A missing file is reported by name and the test goes on with an empty page.
    EXPECT_FALSE(page.empty()) << name;
    return page;
}

std::string Fighter(const std::string& name, int level) {
    return "<B>" + name + "</B> [" + std::to_string(level) + "]";
}

}  // namespace

TEST(BattleId, AnswerCases) {
    // Each answer goes through both readers against the same expected id, so the yardstick is
    // itself checked here before the random test relies on it.
    struct Case {
        const char* what;
        std::string answer;
        std::string id;
    } cases[] = {
        {"nine characters, one line break", "login=Strelok\nbattle_id=123456789\nlevel=8\n",
         "123456789"},
        {"CR LF leaves the CR", "battle_id=1234567\r\nlevel=8", "1234567\r"},
        {"no battle id", "login=Strelok\nlevel=8\n", ""},
        {"no level", "battle_id=123456789\n", ""},
        {"level before the id", "level=8\nbattle_id=123456789\n", ""},
        {"nothing between the markers", "battle_id=\nlevel=8", ""},
        {"empty answer", "", ""},
        {"five characters", "battle_id=12345\nlevel=3", "12345"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBattleId(c.answer), c.id) << c.what;
        EXPECT_EQ(LiteralBattleId(c.answer), c.id) << c.what << " (literal)";
    }
}

TEST(BattleTeams, EntriesCaptionsAndTags) {
    EXPECT_EQ(Show(CutTeamEntries("<B>N</B> [8], <B>M</B> [10]")), "[N [8]][M [10]]");
    const std::string page = LogPage({Fighter("Strelok", 8), Fighter("Лучник"_w, 9)},
                                     {Fighter("Mag", 10), Fighter("Orc", 7), Fighter("Elf", 3)});
    const BattleTeams t = ReadBattleTeams(page);
    EXPECT_TRUE(t.isLog);
    EXPECT_EQ(Show(t.firstTeam), Show({"Strelok [8]", "Лучник [9]"_w}));
    EXPECT_EQ(Show(t.secondTeam), "[Mag [10]][Orc [7]][Elf [3]]");

    // Own team by name and level 0..21, letter case ignored; List2 wins over List1.
    struct Case {
        // Written in UTF-8 like the captions, and converted to Windows-1251 at the call because
        // the entries are in that encoding.
        const char* login;
        const char* secondTeamCaption;
        const char* firstTeamCaption;
    } cases[] = {
        {"strelok", "Противники: - (3)", "Союзники: - (2)"},
        {"ЛУЧНИК", "Противники: - (3)", "Союзники: - (2)"},
        {"MAG", "Союзники: - (3)", "Противники: - (2)"},
        {"Nobody", "Команда 2: - (3)", "Команда 1: - (2)"},
        {"Stre", "Команда 2: - (3)", "Команда 1: - (2)"},
    };
    // "Stre" is in the table to show that the whole name has to match; the start of "Strelok" is
    // not enough, and both captions stay neutral.
    for (const Case& c : cases) {
        const TeamCaptions caps =
            CaptionTeams(t.secondTeam, t.firstTeam, cp1251::FromUtf8(c.login));
        EXPECT_EQ(cp1251::ToUtf8(caps.secondTeamCaption), c.secondTeamCaption) << c.login;
        EXPECT_EQ(cp1251::ToUtf8(caps.firstTeamCaption), c.firstTeamCaption) << c.login;
    }
    // The name is in both teams, at level 0 in the second and 21 in the first. The second is
    // captioned as the opponents, so the match in the first team decides.
    EXPECT_EQ(cp1251::ToUtf8(CaptionTeams({"A [0]"}, {"A [21]"}, "a").secondTeamCaption),
              "Противники: - (1)");
    // Level 22 is just outside the range, so the name does not match and the caption stays
    // neutral, though the entry is still counted.
    EXPECT_EQ(cp1251::ToUtf8(CaptionTeams({"A [22]"}, {}, "a").secondTeamCaption),
              "Команда 2: - (1)");
    EXPECT_EQ(cp1251::ToUtf8(CaptionTeams({}, {}, "a").firstTeamCaption), "Команда 1: - (0)");
    // In Windows-1251 these letters lie outside the block А..я, so the fixed distance of 32
    // between capital and small letters does not hold for them.
    EXPECT_TRUE(SameTextIgnoringCase("Ёжик Ђ Ґ Ї"_w, "ёЖИК ђ ґ ї"_w));
    EXPECT_FALSE(SameTextIgnoringCase("Ежик"_w, "Ёжик"_w));

    EXPECT_EQ(EntryName("Strelok [8]"), "Strelok");
    EXPECT_EQ(EntryName("Strelok"), "Strelok");
    EXPECT_EQ(EntryName("[8]"), "");
    // Each tag goes in front of the text so far, so the last name ends up first. The two blanks
    // between tags are the end of one and the start of the next.
    EXPECT_EQ(PrependPrivateTags({"A", "C"}, ""), " private [C]  private [A] ");
    EXPECT_EQ(PrependPrivateTags({"B"}, " private [A] hi"), " private [B]  private [A] hi");
}

TEST(BattleTeams, TheEmulatorsPages) {
    EXPECT_EQ(ReadBattleId(Fixture("short_in_battle.txt")), "281937465");
    EXPECT_EQ(ReadBattleId(Fixture("short_not_in_battle.txt")), "");
    const BattleTeams t = ReadBattleTeams(Fixture("battle_log.html"));
    EXPECT_TRUE(t.isLog);
    EXPECT_EQ(Show(t.firstTeam), Show({"Strelok [8]", "Тёмный Рыцарь [10]"_w}));
    EXPECT_EQ(Show(t.secondTeam), Show({"Лесная Ведьма [9]"_w, "Гоблин [7]"_w}));
    // The second team is the first argument; swapping the two would swap the captions.
    EXPECT_EQ(cp1251::ToUtf8(CaptionTeams(t.secondTeam, t.firstTeam, "strelok").firstTeamCaption),
              "Союзники: - (2)");
}

TEST(BattleTeams, PagesWithoutTheirMarkers) {
    EXPECT_FALSE(ReadBattleTeams("<B>A</B> [1]</font>, <B>B</B> [2]").isLog);
    EXPECT_TRUE(ReadBattleTeams("Тип боя"_w).secondTeam.empty());
    // Without "</font>" team A is empty and team B loses its first nine characters.
    const BattleTeams noEnd = ReadBattleTeams("Тип боя <B>A</B> [1] <B>B</B> [2]"_w);
    // The nine lost characters are "<B>A</B> ", which leaves "[1] <B>B</B> [2]". Its first bracket
    // stands before a tag and yields no entry, so just B remains.
    EXPECT_EQ(Show(noEnd.secondTeam), "[B [2]]");
    EXPECT_TRUE(noEnd.firstTeam.empty());
    // A "<B>" without "]" after it and a "]" before a "<B>" add no empty lines.
    EXPECT_EQ(Show(CutTeamEntries("x] <B>N</B> [8] <B>tail")), "[N [8]]");
    // The cut takes the bracket and the "<" after it, which destroys the tag, so no second entry
    // is found.
    EXPECT_EQ(Show(CutTeamEntries("]<B>x")), "");
    // An entry that consists of the bracket alone is not empty and is kept; Show wraps it in its
    // own brackets.
    EXPECT_EQ(Show(CutTeamEntries("<B>]")), "[]]");
}

TEST(BattleTeams, SameResultsAsTheLiteralStepsOnGeneratedPages) {
    const std::vector<std::string> pieces = {"Тип боя"_w,
                                             "</HTML>",
                                             "бросили вызов друг другу"_w,
                                             "dsc>(Бой"_w,
                                             "<B>",
                                             "</B>",
                                             "]",
                                             "[",
                                             " [8]",
                                             "</font>",
                                             "</font> и "_w,
                                             "Strelok",
                                             "Маг"_w,
                                             ", ",
                                             "\r\n",
                                             "<",
                                             ">",
                                             "B",
                                             " "};
    // A fixed seed repeats the same pages from run to run with the same standard library, so the
    // round number in a failure is enough to find the page again.
    std::mt19937 rng(5071);
    std::size_t entries = 0;
    for (int round = 0; round < 30000; ++round) {
        const int n = std::uniform_int_distribution<int>(0, round % 5 == 0 ? 300 : 50)(rng);
        std::string page = RandomPage(rng, pieces, n, 20);
        // Without this marker the readers return at once, so half of the rounds are sure to get
        // past that check.
        if (round % 2 == 0)
            page = "Тип боя"_w + page;
        const BattleTeams fast = ReadBattleTeams(page), slow = LiteralTeams(page);
        ASSERT_EQ(fast.isLog, slow.isLog) << round;
        ASSERT_EQ(Show(fast.secondTeam), Show(WithoutEmpty(slow.secondTeam))) << round;
        ASSERT_EQ(Show(fast.firstTeam), Show(WithoutEmpty(slow.firstTeam))) << round;
        ASSERT_EQ(ReadBattleId(page), LiteralBattleId(page)) << round;
        entries += fast.secondTeam.size() + fast.firstTeam.size();
    }
    // Guards against a hollow pass: if the pages held no entries, the comparisons above would only
    // match empty lists.
    EXPECT_GT(entries, 5000u);  // the pages do reach the entry cut
}

TEST(BattleRequests, ChatTextDropsOnlyTheBlankOfTheFirstTag) {
    // "\nhello" becomes "hello", so line breaks turn into blanks before the one leading blank is
    // dropped. CR LF counts as a single break.
    const struct {
        std::string box, sent;
    } cases[] = {
        {" private [A] hi", "private [A] hi"},
        {"hello", "hello"},
        {"  two blanks", " two blanks"},
        {"", ""},
        {" ", ""},
        {"line\nbreak", "line break"},
        {"cr\rlf\r\nend\n", "cr lf end "},
        {"\nhello", "hello"},
        {" private [A] \n\nhi", "private [A]   hi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatInBattleText(c.box), c.sent) << c.box;
}

TEST(BattleRequests, AddressesAreEncodedInWindows1251) {
    const std::string base = "http://c/";
    // Each Cyrillic letter is one byte and so one escape. The "&" must be escaped too, or it would
    // start a new parameter.
    EXPECT_EQ(BattleLookupUrl(base, "Мой ник&x"_w),
              "http://c/inf.pl?short=1&login=%CC%EE%E9%20%ED%E8%EA%26x");
    EXPECT_EQ(BattleLogUrl(base, "123456789"), "http://c/logs.pl?log=123456789");
    // A bare "+" in a query is commonly read as a blank, so it has to go out as %2B.
    EXPECT_EQ(CharacterInfoUrl(base, "A+B"), "http://c/inf.pl?login=A%2BB");
    EXPECT_EQ(
        ChatInBattleUrl(base, "Black", " private [Маг] привет"_w),
        "http://c/"
        "ch.pl?color=Black&sys=&om=&lid=&text=private%20%5B%CC%E0%E3%5D%20%EF%F0%E8%E2%E5%F2");
    EXPECT_EQ(ChatInBattleUrl(base, "Red", ""), "http://c/ch.pl?color=Red&sys=&om=&lid=&text=");
    EXPECT_EQ(ChatInBattleUrl(base, "Red", "hello"),
              "http://c/ch.pl?color=Red&sys=&om=&lid=&text=hello");

    const AnalyzerSites sites{"http://sh/", "http://dc/"};
    const std::string log = "http://c/logs.pl?log=1234567";
    // The first argument picks the target: 1 and 2 wrap the log address in the first or second
    // site's, 3 asks the game's own server for an analysis, 4 is the plain log and 0 gives no
    // link. The log address is inserted without escaping.
    EXPECT_EQ(BattleLogLink(2, base, "1234567", sites),
              "http://dc/cgi-bin/analizator.pl?Log=" + log + "&Score=on&Graph=on&GraphType=1");
    EXPECT_EQ(BattleLogLink(1, base, "1234567", sites), "http://sh/logs/?bkurl=" + log);
    EXPECT_EQ(BattleLogLink(4, base, "1234567", sites), log);
    EXPECT_EQ(BattleLogLink(3, base, "1234567", sites), "http://c/logs.pl?analiz=1234567");
    EXPECT_EQ(BattleLogLink(0, base, "1234567", sites), "");
    EXPECT_EQ(FightApplicationBody("fiz", "42"), "level=fiz&tmp=42");
}
