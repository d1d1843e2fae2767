// BD1dll called by name through dlopen, as the program's loader binds it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/Cp1251.h"
#include "support/RandomPage.h"
#include "talvik/TalvikTestSupport.h"

namespace {

using talvik_test::Library;

// The page goes over as a C string, so it ends at its first zero byte. A null page or key cannot
// be passed this way, which is why AnyBytes calls bd1dll directly for those.
std::int32_t Ask(const std::string& page, const char* key) {
    return Library::Get().bd1dll(page.c_str(), key);
}

// A character information page in the engine's markup with the given items worn.
std::string InfoPage(const std::vector<std::string>& images,
                     const std::string& strengthText = " 15") {
    std::string page = "<HTML><HEAD><TITLE>"_w + "Информация о Tester"_w +
                       "</TITLE></HEAD>\r\n<BODY><TABLE><TBODY><TR>";
    for (const auto& image : images)
        page += "<TD><IMG height=60 alt=\"\" src=\"http://img.game.test/" + image +
                "\" width=60></TD>\r\n";
    // strengthText follows the marker directly, so callers bring their own leading blank, as in "
    // 15". The reader skips one character after the marker, and without the blank it would lose
    // the first digit.
    page += "</TR></TBODY></TABLE>\r\n"_w + "Сила:"_w + strengthText + "<BR>Ловкость: 3"_w +
            "<BR>Интуиция: 3<BR></BODY></HTML>"_w;
    return page;
}

struct TableRow {
    std::string image;
    // A blank cell in the fixture is stored as 0, so values[k] can be read for each k that is
    // valid in `keys`.
    std::vector<std::int32_t> values;  // in the order of `keys`
};

struct Table {
    std::vector<std::string> keys;
    std::vector<TableRow> rows;
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    // For an empty or all-blank string b is npos, and substr would throw std::out_of_range. Only
    // the space character is trimmed; tabs and line ends stay.
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Only the opening quote is tested; when it is there, the last character is dropped along with it.
// The size check returns a lone quote unchanged.
std::string Unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Splits a line at its bars and drops the text before the first one. The line `| 7 | "a" | 3 |`
// gives three cells: 7, "a" with its quotes, and 3. Nothing follows the last bar, so it adds no
// cell, while an empty cell between two bars is kept so that later columns hold their positions.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

// The item table as the game's item list gives it: "| # | image | key... |" rows.
const Table& ItemTableFixture() {
    // The file is read on the first call, and the tests of this process share the result. A failed
    // read is not retried: it leaves an empty table, which SetUp reports.
    static const Table table = [] {
        Table t;
        std::stringstream in(talvik_test::ReadFile(talvik_test::FixtureDir() / "item_table.txt"));
        std::string line;
        std::getline(in, line);
        const auto header = Cells(line);
        // Cells 0 and 1 are the row number and the image, so the keys start at index 2.
        for (std::size_t i = 2; i < header.size(); ++i)
            t.keys.push_back(Unquote(header[i]));
        while (std::getline(in, line)) {
            const auto cells = Cells(line);
            // A line whose width differs from the header is skipped, which gives each kept row
            // exactly one value per key. A line of the right width with other text in a value cell
            // would make std::stoi throw.
            if (cells.size() != header.size())
                continue;
            TableRow row{Unquote(cells[1]), {}};
            // The empty test has to come before std::stoi, which throws on an empty string.
            for (std::size_t i = 2; i < cells.size(); ++i)
                row.values.push_back(cells[i].empty() ? 0 : std::stoi(cells[i]));
            t.rows.push_back(row);
        }
        return t;
    }();
    return table;
}

class CalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests call the function pointers without checking them, so a failed load has to stop
        // the test here.
        ASSERT_TRUE(Library::Get().Complete()) << Library::Get().error;
        // The tests that loop over the table would pass without checking anything if the fixture
        // were missing or cut short. Adding an item or a key to the fixture means changing these
        // two numbers.
        ASSERT_EQ(ItemTableFixture().rows.size(), 129u);
        ASSERT_EQ(ItemTableFixture().keys.size(), 16u);
    }
};

TEST_F(CalculatorTest, StrengthBandBorders) {
    struct Case {
        std::int32_t strength, siMin, siMax;
    };
    // The values sit on both sides of the band borders: 36 still gives 12 to 16, while 37 already
    // gives 13 to 17. Negative strengths share the lowest band with 0 to 3. From 103 up both
    // limits are 0, although "sila" still returns the strength itself.
    const Case cases[] = {
        {-7, 2, 5},   {0, 2, 5},     {3, 2, 5},    {4, 2, 6},    {6, 2, 6},    {7, 3, 7},
        {15, 5, 9},   {36, 12, 16},  {37, 13, 17}, {40, 13, 17}, {41, 14, 18}, {46, 15, 19},
        {47, 16, 20}, {50, 16, 20},  {51, 17, 21}, {54, 17, 21}, {55, 18, 22}, {98, 28, 32},
        {99, 29, 33}, {102, 29, 33}, {103, 0, 0},  {5000, 0, 0},
    };
    for (const auto& c : cases) {
        const auto page = InfoPage({}, " " + std::to_string(c.strength));
        EXPECT_EQ(Ask(page, "sila"), c.strength);
        EXPECT_EQ(Ask(page, "si_min"), c.siMin) << "strength " << c.strength;
        EXPECT_EQ(Ask(page, "si_max"), c.siMax) << "strength " << c.strength;
    }
}

// Positions: the strength text starts one character after "Сила:" and ends before
// "<BR>Ловкость:"; anything there that is not a whole number reads as strength 0.
TEST_F(CalculatorTest, StrengthText) {
    struct Case {
        const char* name;
        std::string page;
        std::int32_t sila, siMin;
    };
    const std::string agility = "<BR>Ловкость:"_w;
    const std::string strength = "Сила:"_w;
    // In the case without a blank the skipped character is the "1" of "15", so the strength is 5
    // and falls in the band of 4 to 6, whose minimum is 2. With doubled markers the first pair
    // wins: 12 is read, not 40.
    const Case cases[] = {
        {"one blank", strength + " 15" + agility, 15, 5},
        {"more blanks", strength + "   27" + agility, 27, 9},
        {"no blank: first digit skipped", strength + "15" + agility, 5, 2},
        {"sign", strength + " -4" + agility, -4, 2},
        {"bold tag", strength + " <B>15</B>" + agility, 0, 2},
        {"trailing blank", strength + " 15 " + agility, 0, 2},
        {"empty", strength + " " + agility, 0, 2},
        {"markers touch", strength + agility, 0, 2},
        {"beyond 32 bits", strength + " 99999999999" + agility, 0, 2},
        {"no strength marker", "Сил: 15"_w + agility, 0, 2},
        {"no agility marker", strength + " 15<BR>Ловк: 3"_w, 0, 2},
        {"agility first", agility + " 3 " + strength + " 15", 0, 2},
        {"first markers count", strength + " 12" + agility + strength + " 40" + agility, 12, 4},
        {"other case", "СИЛА:"_w + " 15" + agility, 0, 2},
    };
    // Text that cannot be read still gives a minimum of 2, not 0, because strength 0 belongs to
    // the lowest band.
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.page, "sila"), c.sila) << c.name;
        EXPECT_EQ(Ask(c.page, "si_min"), c.siMin) << c.name;
    }
}

TEST_F(CalculatorTest, EveryItemAloneGivesItsRow) {
    const auto& table = ItemTableFixture();
    // With a single image on the page, a wrong sum means that this row was misread or that another
    // row's path was matched too.
    for (const auto& row : table.rows) {
        const auto page = InfoPage({row.image});
        for (std::size_t k = 0; k < table.keys.size(); ++k)
            EXPECT_EQ(Ask(page, table.keys[k].c_str()), row.values[k])
                << row.image << " " << table.keys[k];
    }
}

TEST_F(CalculatorTest, ExamplePages) {
    struct Case {
        const char* name;
        std::vector<std::string> images;
        const char* key;
        std::int32_t value;
    };
    // An item counts once however often it is shown: two knives still give "mani" 5, not 10.
    // Different items add up, here 85 + 23 + 17 = 125. "art" is a flag, so two artefacts give 1.
    // Keys and paths are matched case-sensitively, and a path also counts inside a longer word, as
    // "xi/armor4.gif" shows.
    const Case cases[] = {
        {"armour", {"i/armor4.gif"}, "mf_uv", -5},
        {"armour", {"i/armor4.gif"}, "mf_pro_krit", 15},
        {"armour", {"i/armor4.gif"}, "br_korp", 6},
        {"armour", {"i/armor4.gif"}, "br_poys", 6},
        {"armour", {"i/armor4.gif"}, "mani", 30},
        {"armour", {"i/armor4.gif"}, "art", 0},
        {"artefact", {"i/aarmor2.gif"}, "art", 1},
        {"artefact", {"i/aarmor2.gif"}, "mani", 0},
        {"three cheap", {"i/naruchi8.gif", "i/amulet6.gif", "i/amulet2.gif"}, "mani", 102},
        {"shown twice", {"i/knife1.gif", "i/knife1.gif"}, "pov_min", 1},
        {"shown twice", {"i/knife1.gif", "i/knife1.gif"}, "pov_max", 6},
        {"shown twice", {"i/knife1.gif", "i/knife1.gif"}, "mani", 5},
        {"sum", {"i/axe4.gif", "i/helmet6.gif", "i/boots3.gif"}, "mani", 85 + 23 + 17},
        {"sum", {"i/axe4.gif", "i/helmet6.gif", "i/boots3.gif"}, "mf_pro_uv", 20 + 5 + 10},
        {"two artefacts", {"i/aarmor2.gif", "i/ahelmet3.gif"}, "art", 1},
        {"rings are not in the table", {"i/ring1.gif", "i/ringangels.gif"}, "mani", 0},
        {"no items", {}, "mani", 0},
        {"other case key", {"i/armor4.gif"}, "MANI", 0},
        {"unknown key", {"i/armor4.gif"}, "price", 0},
        {"empty key", {"i/armor4.gif"}, "", 0},
        {"name inside a longer one", {"i/naruchi10.gif"}, "mani", 100},
        {"upper-case path", {"I/armor4.gif"}, "mani", 0},
        {"other extension", {"i/armor4.GIF"}, "mani", 0},
        {"path inside a longer word", {"xi/armor4.gif"}, "mani", 30},
        {"path after a path", {"i/i/armor4.gif"}, "mani", 30},
        {"no extension", {"i/armor4"}, "mani", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(InfoPage(c.images), c.key), c.value) << c.name << " " << c.key;
}

// Substring search per row, the plain rule the one-pass reader must agree with.
std::int32_t Reference(const std::string& page, std::size_t key) {
    // `key` is an index into table.keys, not a name, and must be below keys.size().
    const auto& table = ItemTableFixture();
    std::int32_t sum = 0;
    // find stops at the first hit, so a path that occurs several times adds its row once.
    for (const auto& row : table.rows)
        if (page.find(row.image) != std::string::npos)
            sum += row.values[key];
    // The sum of the "art" column counts the artefacts found; it is reduced to 0 or 1 to match the
    // library's answer.
    if (table.keys[key] == "art")
        return sum > 0;
    return sum;
}

TEST_F(CalculatorTest, AgreesWithOneSearchPerRowOnMixedPages) {
    const auto& table = ItemTableFixture();
    std::vector<std::string> pieces;
    // Each row gives its full path and three near misses. Neighbouring pieces can join into a real
    // path, for example "i/armor4" followed by ".gif", so hits also arise across the borders
    // between pieces.
    for (const auto& row : table.rows) {
        pieces.push_back(row.image);
        pieces.push_back(row.image.substr(0, row.image.size() - 1));  // "....gi"
        pieces.push_back(row.image.substr(2));                        // without "i/"
        pieces.push_back(row.image.substr(0, row.image.size() - 4));  // without ".gif"
    }
    // These fragments start, finish or interrupt a path, which tests how the reader recovers after
    // a partial match: in "i/i/armor4.gif" the real path begins inside the failed attempt.
    for (const char* p : {"i/", "i", "/", ".gif", "gif", "i/ring3.gif", "I/", "<IMG src=\"", "\">",
                          "0", "a", "z", "_", "\xFF", "http://img.game.test/", "i/i/"})
        pieces.emplace_back(p);
    // The fixed seed starts each run from the same generator state, so a failing page can be
    // produced again.
    std::mt19937 rng(1251);
    for (int round = 0; round < 400; ++round) {
        // The last argument runs from 1 to 60 and starts over: round 59 passes 60 and round 60
        // passes 1.
        const std::string page = RandomPage(rng, pieces, 1 + round % 60);
        // The assertion ends the test at the first difference, so the log holds one failing page
        // and not hundreds.
        for (std::size_t k = 0; k < table.keys.size(); ++k)
            ASSERT_EQ(Ask(page, table.keys[k].c_str()), Reference(page, k))
                << table.keys[k] << " on: " << page;
    }
}

TEST_F(CalculatorTest, AnyBytes) {
    const auto& lib = Library::Get();
    // A page without a strength text has strength 0, hence limits of 2 and 5 where the item keys
    // give 0. A null page must behave the same as an empty one.
    EXPECT_EQ(lib.bd1dll("", "mani"), 0);
    EXPECT_EQ(lib.bd1dll("", "si_max"), 5);
    EXPECT_EQ(lib.bd1dll(nullptr, "mani"), 0);
    EXPECT_EQ(lib.bd1dll(nullptr, "si_min"), 2);
    EXPECT_EQ(lib.bd1dll("i/armor4.gif", nullptr), 0);
    EXPECT_EQ(lib.bd1dll("i/armor4.gif", "mani"), 30);  // the path alone, at both ends of the page
    EXPECT_EQ(lib.bd1dll("/", "mani"), 0);
    EXPECT_EQ(lib.bd1dll("i/", "mani"), 0);

    // Bytes run from 1 to 255 because a zero would end the C string early. Eight rounds make 2040
    // bytes with neither an item path nor a strength marker in them.
    std::string allBytes;
    for (int round = 0; round < 8; ++round)
        for (int b = 1; b < 256; ++b)
            allBytes += char(b);
    for (const char* key : {"mani", "art", "sila", "si_min", "si_max"})
        EXPECT_EQ(Ask(allBytes, key), std::string(key) == "si_min"   ? 2
                                      : std::string(key) == "si_max" ? 5
                                                                     : 0);

    // Several megabytes of noise with a few items and the strength at the very end.
    std::mt19937 rng(8);
    // Zero is left out here as well: one zero byte in the noise would hide the items appended
    // after it.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string big(6 << 20, ' ');
    for (auto& c : big)
        c = char(byte(rng));
    big += InfoPage({"i/axe4.gif", "i/armor4.gif"}, " 41");
    // Indices 2 and 0 must be the fixture columns of "pov_max" and "mani". The noise might contain
    // an item path by chance, so the exact values come from Reference.
    EXPECT_EQ(Ask(big, "pov_max"), Reference(big, 2));
    EXPECT_GE(Ask(big, "pov_max"), 18);
    EXPECT_EQ(Ask(big, "mani"), Reference(big, 0));
    EXPECT_EQ(Ask(big, "si_min"), 14);
}

}  // namespace
