/*
 * Checks ReadBackpackPage against hand-written expectations and against LiteralReader, a slow
 * reader that fixes the exact counting quirks. Fixture files pass through Fixture and Holder,
 * which give them the encoding and line ends of a real document, while ItemRow and ThirtyItems
 * build inventories in code. Show turns a result into one UTF-8 string, and the tests compare
 * those strings. The fixture test runs both readers on the same cases, so the yardstick is pinned
 * too. The two random tests then demand equal results and count the items read, so agreement on
 * empty results is not enough to pass.
 */
#include "equipment/BackpackReader.h"

#include "common/Cp1251.h"
#include "support/RandomPage.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// The inventory reader exactly as the game's client counted it: a working text whose front is
// removed step by step. Quadratic, kept only as the yardstick for ReadBackpackPage.
BackpackPage LiteralReader(std::string s) {
    using N = long long;
    // Positions are 1-based and 0 means not found, so a missing marker still feeds a number into
    // the arithmetic below. The needle comes first here, while contains takes the text first.
    const auto pos = [](const std::string& needle, const std::string& hay) -> N {
        const auto p = hay.find(needle);
        return p == std::string::npos ? 0 : N(p) + 1;
    };
    const auto contains = [](const std::string& hay, const std::string& needle) {
        return hay.find(needle) != std::string::npos;
    };
    // A count of zero or less leaves the text alone, and one past the end empties it instead of
    // failing.
    const auto removeFirst = [](std::string& t, N n) {
        if (n <= 0)
            return;
        if (n >= N(t.size()))
            t.clear();
        else
            t.erase(0, std::size_t(n));
    };
    const auto copy = [](const std::string& t, N start, N count) -> std::string {
        // A missing or misplaced end marker gives a count of zero or less, which must read as an
        // empty field.
        if (count <= 0)
            return {};
        if (start < 1)
            start = 1;
        // substr throws when its start lies beyond the text, so that case is caught here. A count
        // running past the end is cut by substr itself.
        if (start > N(t.size()))
            return {};
        return t.substr(std::size_t(start - 1), std::size_t(count));
    };
    // The offsets 13 and 14 below are the lengths of section and heading in Windows-1251, one byte
    // per letter. In UTF-8 each Cyrillic letter takes two bytes and the offsets would miss.
    const std::string section = "<!--Рюкзак-->"_w, heading = "Рюкзак (масса:"_w, putOn = "надеть"_w;

    BackpackPage page;
    if (!contains(s, section))
        return page;
    page.hasBackpack = true;
    // Since pos is 1-based, this removes the heading plus one more character, the space before the
    // weight. Without a heading it still removes 14 characters.
    removeFirst(s, pos(heading, s) + 14);
    // Drops the ")" before the tag: in "25/120)</B>" pos gives 8, so 6 characters are kept.
    // Without "</B>" the count is -2 and the weight stays empty.
    page.weight = copy(s, 1, pos("</B>", s) - 2);
    // If the marker stood before the heading, it went with the cut above, and 13 characters are
    // removed here regardless.
    removeFirst(s, pos(section, s) + 13);
    while (contains(s, putOn) && page.items.size() < 25) {
        // The search for the row end covers the whole remaining text, so a row whose end is
        // damaged runs on into the next one.
        const N e = pos("</FONT><BR>", s);
        std::string r = copy(s, 1, e);
        if (!contains(r, putOn)) {
            // With no row end left, e is 0 and r is empty, so the text shrinks by 11 characters a
            // pass until the put-on word is gone. This is what ends the loop.
            removeFirst(s, e + 11);
            continue;
        }
        BackpackItem item;
        // Removes up to and including the ";" of the first "&amp;", whichever parameter it belongs
        // to.
        removeFirst(r, pos("amp", r) + 3);
        const N b = pos("n=", r), c = pos("amp", r);
        // For "n=1234567&amp;tmp=0", b is 1 and c is 11, so 7 characters are taken from position
        // 3. If "amp" comes before "n=", the count is negative and the number is empty.
        item.number = copy(r, b + 2, c - b - 3);
        // The link prefix is 24 characters long, so 23 plus the 1-based position removes exactly
        // through its end. This also drops the "</A>" of the put-on link, which would otherwise be
        // found as the end of the name.
        removeFirst(r, pos("<A href=\"/encicl/object/", r) + 23);
        item.code = copy(r, 1, pos(".html", r) - 1);
        const N f = pos("_blank>", r), g = pos("</A>", r);
        item.name = copy(r, f + 7, g - f - 7);
        // Cuts the row, its 11-character end and one character more from s; the cuts above touched
        // just the copy r.
        removeFirst(s, e + 11);
        page.items.push_back(item);
    }
    return page;
}

// A fixture page (UTF-8, LF) as DocumentText hands it over: Windows-1251, CR LF, two spaces
// before the root element and CR LF after it.
std::string Holder(const std::string& utf8) {
    std::string page;
    for (char c : cp1251::FromUtf8(utf8)) {
        if (c == '\n')
            page += '\r';
        page += c;
    }
    // Line ends at the end of the fixture are dropped first, so the page closes with exactly one
    // CR LF however the file was saved.
    while (!page.empty() && (page.back() == '\n' || page.back() == '\r'))
        page.pop_back();
    return "  " + page + "\r\n";
}

// The default directory is relative, so without VARSEL_FIXTURES the tests must be started where
// tests/fixtures can be found.
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VARSEL_FIXTURES");
    std::ifstream in(std::string(dir ? dir : "tests/fixtures") + "/equipment/" + name,
                     std::ios::binary);
    // A missing file reads as a page without a backpack, which is just what one case expects, so
    // this check is needed to report it.
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return Holder(s.str());
}

// One row that offers the item to put on, in Windows-1251.
std::string ItemRow(const std::string& code, const std::string& number, const std::string& name) {
    // The put-on link precedes the encyclopedia link, and "n=" follows the first "amp", as the
    // readers' search order needs. The name must already be in Windows-1251.
    return "<FONT class=item><A href=\"main.pl?set=" + code + "&amp;n=" + number +
           "&amp;tmp=0\">"_w + "надеть"_w + "</A> <A href=\"/encicl/object/" + code +
           ".html\" target=_blank>" + name + "</A> (масса: 1)</FONT><BR>\r\n"_w;
}

// Numbers run from 101 to 130 and codes from ring1 to ring30; a reader that stops at 25 items ends
// with 125 and ring25.
std::string ThirtyItems() {
    std::string page = "  <HTML><BODY><B>Рюкзак (масса: 30/200)</B><BR>\r\n<!--Рюкзак-->\r\n"_w;
    for (int i = 1; i <= 30; ++i)
        page += ItemRow("ring" + std::to_string(i), std::to_string(100 + i), "Кольцо"_w);
    return page + "</BODY></HTML>\r\n";
}

// The order here is that of the BackpackItem fields: number, name, code. The name alone is
// converted, so number and code should be plain ASCII.
BackpackItem Item(const char* number, const char* name, const char* code) {
    return {number, cp1251::FromUtf8(name), code};
}

BackpackPage Backpack(const char* weight, std::vector<BackpackItem> items) {
    return {true, weight, std::move(items)};
}

struct Case {
    const char* what;
    std::string page;
    BackpackPage expected;
};

std::vector<Case> Cases() {
    std::vector<BackpackItem> first25;
    for (int i = 1; i <= 25; ++i) {
        const std::string n = std::to_string(i);
        first25.push_back({std::to_string(100 + i), "Кольцо"_w, "ring" + n});
    }
    return {
        {"weight title, backpack without items", Fixture("weight-empty.htm"),
         Backpack("25/120", {})},
        {"the item row of the game", Fixture("item-row.htm"),
         Backpack("7/96", {Item("1234567", "Шлем", "helmet12")})},
        {"first amp of another parameter: empty number", Fixture("other-amp.htm"),
         Backpack("1/96", {Item("", "Кольцо силы", "ring5")})},
        {"rows without the put-on word are skipped", Fixture("skipped-rows.htm"),
         Backpack("12/96", {Item("11", "Топор", "axe1"), Item("12", "Роба", "roba1")})},
        {"put-on word after the last row end", Fixture("trailing-puton.htm"),
         Backpack("3/96", {Item("21", "Нож", "knife1")})},
        {"no backpack marker", Fixture("no-backpack.htm"), BackpackPage{}},
        {"no heading end: empty weight", Fixture("no-heading-end.htm"),
         Backpack("", {Item("21", "Нож", "knife1")})},
        {"marker before the heading", Fixture("marker-first.htm"),
         Backpack("1/2", {Item("31", "Серьги", "clip6")})},
        {"a row that says it cannot be put on still has the word", Fixture("cannot-put-on.htm"),
         Backpack("1/2", {Item("", "Эликсир жизни", "pot_hp")})},
        {"inventory page with worn items and mixed rows", Fixture("inventory.htm"),
         Backpack("14/120",
                  {Item("1201", "Шлем воина", "helmet2"), Item("1205", "Кинжал", "knife3"),
                   Item("1213", "Латные сапоги", "boots3")})},
        {"30 items, 25 read", ThirtyItems(), Backpack("30/200", first25)},
        {"empty text", "", BackpackPage{}},
        {"the marker alone", "<!--Рюкзак-->"_w, Backpack("", {})},
    };
}

// Fields are bracketed and separated, so an empty number shows up as "[|" in a failure message
// rather than vanishing.
std::string Show(const BackpackPage& p) {
    std::string s =
        (p.hasBackpack ? "backpack, weight '" : "none, weight '") + cp1251::ToUtf8(p.weight) + "'";
    for (const auto& i : p.items)
        s += " [" + cp1251::ToUtf8(i.number) + "|" + cp1251::ToUtf8(i.name) + "|" +
             cp1251::ToUtf8(i.code) + "]";
    return s;
}

}  // namespace

TEST(BackpackReader, FixturePages) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(Show(ReadBackpackPage(c.page)), Show(c.expected)) << c.what;
        EXPECT_EQ(Show(LiteralReader(c.page)), Show(c.expected)) << c.what << " (literal)";
    }
}

// Pages stitched from the markers, near-misses and ordinary text: every quirk of the counting
// (missing markers, markers out of order, a front removed past the end) comes up many times.
TEST(BackpackReader, SameResultsAsTheLiteralReaderOnGeneratedPages) {
    // "надет" is the put-on word one letter short, and "amp" occurs both bare and inside "&amp;",
    // so partial matches and early hits are both produced.
    const std::vector<std::string> pieces = {"<!--Рюкзак-->"_w,
                                             "Рюкзак (масса:"_w,
                                             " 25/120)",
                                             "</B>",
                                             "надеть"_w,
                                             "надет"_w,
                                             "</FONT><BR>",
                                             "</FONT>",
                                             "<BR>",
                                             "\r\n",
                                             "amp",
                                             "&amp;",
                                             "n=",
                                             "n=123",
                                             "1234567",
                                             "<A href=\"/encicl/object/",
                                             ".html",
                                             "\" target=_blank>",
                                             "_blank>",
                                             "</A>",
                                             "Шлем"_w,
                                             "helmet12",
                                             "<FONT class=item>",
                                             "<A href=\"main.pl?set=x&amp;n=5&amp;tmp=0\">",
                                             " ",
                                             "x",
                                             "<",
                                             ">",
                                             "\"",
                                             ";",
                                             "&",
                                             "="};
    // The fixed seed repeats the same pages with the same standard library. One generator serves
    // the whole loop, so a failing round is reproduced by running from round 0.
    std::mt19937 rng(20240611);
    std::size_t items = 0;
    for (int round = 0; round < 40000; ++round) {
        // Rounds divisible by 4 may ask for up to 400, the others up to 60. Those longer rounds
        // are even, so they also get the marker in front.
        const int n = std::uniform_int_distribution<int>(0, round % 4 == 0 ? 400 : 60)(rng);
        std::string page = RandomPage(rng, pieces, n, 16);
        // Half of the pages get the section marker up front so the scan gets going.
        if (round % 2 == 0)
            page = "<!--Рюкзак-->"_w + page;
        const BackpackPage read = ReadBackpackPage(page);
        // Stops at the first difference, since the round number is enough to find the page again.
        ASSERT_EQ(Show(read), Show(LiteralReader(page))) << "round " << round;
        items += read.items.size();
    }
    EXPECT_GT(items, 10000u);  // the pages do reach the item scan
}

// Well-formed pages with random rows, some damaged: long scans, the 25-item limit, skipped rows.
TEST(BackpackReader, SameResultsAsTheLiteralReaderOnGeneratedInventories) {
    std::mt19937 rng(7);
    std::size_t items = 0, full = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string page = "  <HTML><BODY><B>Рюкзак (масса: 1/2)</B><BR>\r\n<!--Рюкзак-->\r\n"_w;
        const int rows = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int r = 0; r < rows; ++r) {
            std::string row;
            // About a third of the rows lack the put-on word and must be skipped. They end in a
            // bare LF, so the extra character cut after a row end is LF here and CR after an
            // ItemRow.
            if (rng() % 3 == 0)
                row =
                    "<FONT class=item><A href=\"/encicl/object/ore.html\" target=_blank>x</A>"
                    "</FONT><BR>\n";
            else
                row = ItemRow("c" + std::to_string(r), std::to_string(rng() % 100000), "Нож"_w);
            // One row in five loses up to 12 characters at a random place, enough to swallow the
            // 11-character row end and merge two rows.
            if (rng() % 5 == 0)
                row.erase(rng() % row.size(), 1 + rng() % 12);
            page += row;
        }
        page += "</BODY></HTML>\r\n";
        const BackpackPage read = ReadBackpackPage(page);
        ASSERT_EQ(Show(read), Show(LiteralReader(page))) << "round " << round;
        items += read.items.size();
        // Adds 1 for a page that filled the list. With 20 rows on average and two thirds of them
        // wearable, a typical page holds about 13 items, so full pages need the longer draws.
        full += read.items.size() == kBackpackEntries;
    }
    EXPECT_GT(items, 20000u);
    EXPECT_GT(full, 100u);  // the 25-item limit is reached often
}
