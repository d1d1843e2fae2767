// The emulator's pages after the browser's legacy serialisation: the markers the program's
// readers search for must hold in that form, not only in the bytes sent.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/LegacyMarkup.h"
#include "common/Cp1251.h"
#include "common/Text.h"
#include "support/GameSim.h"

namespace {

using text::Copy;
using text::DropFront;
using text::Pos;

// Equality compares all three fields, and the name is kept in UTF-8 to match the world's JSON.
// GoogleTest finds PrintTo by argument-dependent lookup and uses it to print entries when a
// comparison fails.
struct Entry {
    std::string number, name, code;
    bool operator==(const Entry&) const = default;
    friend void PrintTo(const Entry& e, std::ostream* os) {
        *os << e.number << " " << e.code << " " << e.name;
    }
};

// The backpack scan of the inventory reader, cut down to what decides whether markers match.
std::vector<Entry> ScanBackpack(std::string_view s, std::string* weight) {
    std::vector<Entry> out;
    // Without the marker the result is empty and *weight is left untouched.
    if (!text::Contains(s, "<!--Рюкзак-->"_wv))
        return out;
    // Positions count from 1. The label is 14 bytes in this single-byte encoding, so the cut also
    // takes the space after it. For "9/120)</B>" the tag is at 7 and 7 - 2 = 5 characters are
    // copied, which leaves out the bracket.
    s = DropFront(s, long(Pos("Рюкзак (масса:"_wv, s)) + 14);
    *weight = std::string(Copy(s, 1, long(Pos("</B>", s)) - 2));
    s = DropFront(s, long(Pos("<!--Рюкзак-->"_wv, s)) + 13);
    // The limit applies to entries collected, not to rows read, so rows that cannot be put on do
    // not use it up.
    while (text::Contains(s, "надеть"_wv) && out.size() < 25) {
        const long e = long(Pos("</FONT><BR>", s));
        std::string_view r = Copy(s, 1, e);
        if (text::Contains(r, "надеть"_wv)) {
            // Cuts through the first "amp" and its semicolon, leaving for example
            // "n=341&amp;tmp=0". There b is 1 and c is 7, so the next copy takes 7 - 1 - 3 = 3
            // characters from position 3: "341".
            r = DropFront(r, long(Pos("amp", r)) + 3);
            const long b = long(Pos("n=", r)), c = long(Pos("amp", r));
            Entry en;
            en.number = Copy(r, b + 2, c - b - 3);
            r = DropFront(r, long(Pos("<A href=\"/encicl/object/", r)) + 23);
            en.code = Copy(r, 1, long(Pos(".html", r)) - 1);
            const long f = long(Pos("_blank>", r)), g = long(Pos("</A>", r));
            en.name = cp1251::ToUtf8(Copy(r, f + 7, g - f - 7));
            out.push_back(en);
        }
        // Runs for skipped rows too; otherwise the loop would keep finding the same row.
        s = DropFront(s, e + 11);
    }
    return out;
}

// One emulator serves the whole suite, so changes made by one test stay for the next unless it
// resets them.
class GameSimMarkupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sim = std::make_unique<GameSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }
    static std::string Legacy(const std::string& path, const std::string& cookie = {}) {
        const auto r = s_sim->Get(path, cookie);
        // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(r.status, 200) << path;
        return ToLegacyMarkup(r.body);
    }
    static inline std::unique_ptr<GameSim> s_sim;
};

TEST_F(GameSimMarkupTest, InventoryMarkersGiveTheFirst25WearableItems) {
    s_sim->Reset(true);
    const std::string page = Legacy("/capitalcity//main.pl?edit=1&5", s_sim->Login("demo", "demo"));
    std::string weight;
    const auto entries = ScanBackpack(page, &weight);

    const auto demo = s_sim->World()["characters"]["demo"];
    std::vector<Entry> expected;
    int mass = 0;
    for (const auto& it : demo["backpack"]) {
        // The weight covers the whole backpack, including items that are not wearable or fall past
        // the 25th, so the mass is added before the filter.
        mass += it["mass"].get<int>();
        if (it["wearable"] && expected.size() < 25)
            expected.push_back({std::to_string(it["n"].get<long long>()), it["name"], it["code"]});
    }
    EXPECT_EQ(weight, std::to_string(mass) + "/120");
    EXPECT_EQ(entries, expected);
}

TEST_F(GameSimMarkupTest, InformationPageMarkers) {
    const std::string page = cp1251::ToUtf8(Legacy("/capitalcity/inf.pl?login=demo"));
    EXPECT_NE(page.find("<TITLE>Информация о demo</TITLE>"), std::string::npos);
    const auto img = page.find("<IMG");
    const auto right = page.find("right border=0>");
    ASSERT_NE(right, std::string::npos);
    // The closing bracket is the 15th character of the searched text, hence the offset of 14.
    EXPECT_EQ(page.find('>', img), right + 14);  // the first image is the right-aligned one
    EXPECT_NE(page.find("Сила: 15<BR>Ловкость: 12"), std::string::npos);
    const auto table = page.find("</TBODY></TABLE>");
    ASSERT_NE(table, std::string::npos);
    EXPECT_LT(table, page.find("<!--шлем-->"));
    EXPECT_LT(page.find("<!--шлем-->"), page.find("<!--оружие-->"));
    EXPECT_LT(page.find("<!--оружие-->"), page.find("<!--броня-->"));
    for (const char* marker : {"<HR>", "<BR>\r\n<HR>", "href=\"/", "src=\"/", "src=\"i/",
                               "href=\"i/main.css\"", "i/ring5.gif", "i/helmet1.gif"})
        EXPECT_NE(page.find(marker), std::string::npos) << marker;
    // The offset of 6 skips the line-break tag and CR LF. The first rule on the page must
    // therefore be a different one from the rule that follows a line break.
    EXPECT_NE(page.find("<HR>"), page.find("<BR>\r\n<HR>") + 6);
}

TEST_F(GameSimMarkupTest, ChatPageKeepsItsScripts) {
    const std::string page = cp1251::ToUtf8(
        Legacy("/capitalcity/ch.pl?show=1&sys=0&om=1&lid=0", s_sim->Login("demo", "demo")));
    const auto script = page.find("<SCRIPT");
    ASSERT_NE(script, std::string::npos);
    // The font tag is searched for in lower case and after the script tag: script text has to come
    // through with its case unchanged, unlike the tags around it.
    EXPECT_LT(script, page.find("<font class=date>"));
    EXPECT_LT(page.find("<font class=date>"), page.find("top.rld"));
    EXPECT_NE(page.find("<BODY>"), std::string::npos);
    EXPECT_NE(page.find("<HEAD>"), std::string::npos);
}

}  // namespace
