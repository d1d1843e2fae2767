// The settings tables: each kind's check, every row's default, the loading of both stores'
// values, and the README's settings table against the key table.
#include "app/ConfigLines.h"
#include "app/SettingsTable.h"

#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using settings::Kind;
using settings::Value;

// Bad text has two outcomes. Number, Switch, OkNo, Choice and Keys give nullopt, while Zoom and
// Scale give 1.0 themselves: "5" is still a zoom, "5.5" becomes 1.0. OkNo is stricter than Switch,
// since "OK" in capitals is refused where "YES" is taken.
TEST(SettingsTable, EachKindTakesWhatItsCheckAllowsAndNothingElse) {
    const struct {
        Kind kind;
        std::string text;
        // nullopt means the check refuses the text, which leaves the choice of a default to the
        // caller.
        std::optional<Value> expected;
    } cases[] = {
        {Kind::Text, "", Value(std::string())},
        {Kind::Text, "http://h/ x", Value(std::string("http://h/ x"))},
        {Kind::Number, "12", Value(12)},
        {Kind::Number, " 7 ", Value(7)},
        {Kind::Number, "+5", Value(5)},
        {Kind::Number, "-3", Value(-3)},
        {Kind::Number, "", std::nullopt},
        {Kind::Number, "+", std::nullopt},
        {Kind::Number, "+-1", std::nullopt},
        {Kind::Number, "12s", std::nullopt},
        {Kind::Number, "99999999999", std::nullopt},
        {Kind::Switch, "true", Value(true)},
        {Kind::Switch, " On ", Value(true)},
        {Kind::Switch, "YES", Value(true)},
        {Kind::Switch, "1", Value(true)},
        {Kind::Switch, "false", Value(false)},
        {Kind::Switch, "off", Value(false)},
        {Kind::Switch, "0", Value(false)},
        {Kind::Switch, "maybe", std::nullopt},
        {Kind::Switch, "", std::nullopt},
        {Kind::Zoom, "1.25", Value(1.25)},
        {Kind::Zoom, " 0.25 ", Value(0.25)},
        {Kind::Zoom, "5", Value(5.0)},
        {Kind::Zoom, "5.5", Value(1.0)},
        {Kind::Zoom, "nan", Value(1.0)},
        {Kind::Zoom, "", Value(1.0)},
        {Kind::OkNo, "ok", Value(true)},
        {Kind::OkNo, "no", Value(false)},
        {Kind::OkNo, "OK", std::nullopt},
        {Kind::OkNo, "", std::nullopt},
        {Kind::Choice, "1", Value(1)},
        {Kind::Choice, "4", Value(4)},
        {Kind::Choice, "0", std::nullopt},
        {Kind::Choice, "5", std::nullopt},
        {Kind::Choice, "12", std::nullopt},
        {Kind::Scale, "2", Value(2.0)},
        {Kind::Scale, " 0.5 ", Value(0.5)},
        {Kind::Scale, "3", Value(3.0)},
        {Kind::Scale, "0.25", Value(1.0)},
        {Kind::Scale, "4", Value(1.0)},
        {Kind::Scale, "inf", Value(1.0)},
        {Kind::Keys, "Ctrl+Shift+F", Value(std::string("Ctrl+Shift+F"))},
        {Kind::Keys, "Ctrl++; Ctrl+=", Value(std::string("Ctrl++; Ctrl+="))},
        {Kind::Keys, "", Value(std::string())},
        {Kind::Keys, "Ctrl+\xd0\xa4", std::nullopt},
        {Kind::Keys, "Ctrl+F\n", std::nullopt},
        {Kind::Keys, std::string(settings::kMaxKeysText + 1, 'F'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::Parse(c.kind, c.text), c.expected)
            << int(c.kind) << " '" << c.text << "'";
    // Format goes the other way, from value to stored text. Each kind has one written form, so
    // "On" and "YES" both come back as "true". Choice 0 means nothing chosen and gives an empty
    // text, not "0".
    EXPECT_EQ(settings::Format(Kind::Switch, Value(true)), "true");
    EXPECT_EQ(settings::Format(Kind::OkNo, Value(false)), "no");
    EXPECT_EQ(settings::Format(Kind::Zoom, Value(0.9)), "0.9");
    EXPECT_EQ(settings::Format(Kind::Choice, Value(0)), "");
    EXPECT_EQ(settings::Format(Kind::Choice, Value(3)), "3");
}

// A scale that lies between two sizes moves to the neighbour in the asked direction: 1.1 goes up
// to 1.25 or down to 1. At 3 and 0.5 a further step returns the same value.
TEST(SettingsTable, ThePanelScaleStepsThroughItsSizesAndStopsAtTheEnds) {
    const struct {
        double from;
        int direction;
        double to;
    } cases[] = {
        {1, +1, 1.25}, {1.75, +1, 2}, {2, +1, 2.5},   {3, +1, 3},   {1.1, +1, 1.25},
        {1, -1, 0.75}, {2.5, -1, 2},  {0.5, -1, 0.5}, {1.1, -1, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(settings::StepPanelScale(c.from, c.direction), c.to)
            << c.from << " " << c.direction;
}

// Every row: a unique key, a default its own check takes, a field of the kind's type, and a
// new ProgramSettings holding the default.
TEST(SettingsTable, EveryRowHasAUniqueKeyAndADefaultThatPassesItsCheck) {
    // Both loops fill this one set, so a key may not appear in both tables either.
    std::set<std::string_view> keys;
    const ProgramSettings defaults;
    for (const settings::IniKey& row : settings::IniKeys()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        const std::optional<Value> fallback = settings::Parse(row.kind, row.fallback);
        ASSERT_TRUE(fallback) << row.key;
        // Ties the default in the ProgramSettings struct to the fallback text in the table.
        // Changing only one of the two fails here.
        EXPECT_EQ(settings::Get(row, defaults), *fallback) << row.key;
        // The fallback has to be in the form Format writes. A switch row with "1" would parse as
        // true but come back as "true", and fail.
        EXPECT_EQ(settings::Format(row.kind, *fallback), row.fallback) << row.key;
        // Compares addresses, so the lookup must return the table's own row and not a copy.
        EXPECT_EQ(settings::FindIniKey(row.key), &row);
    }
    std::set<std::size_t> lines;
    const LineSettings none;
    for (const settings::ConfigLine& row : settings::ConfigLines()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        EXPECT_TRUE(lines.insert(row.line).second) << row.key;
        // The line is an index into the stored lines, so it must stay below kLineCount.
        EXPECT_LT(row.line, cfg::kLineCount);
        EXPECT_EQ(settings::FindConfigLine(row.key), &row);
        // Nothing is on and no analyzer chosen until the configuration says so.
        const Value v = settings::Get(row, none);
        EXPECT_TRUE(v == Value(false) || v == Value(0)) << row.key;
    }
    // Each lookup knows only its own table: view/zoom is a settings.ini key, so the search among
    // the configuration lines finds nothing.
    EXPECT_EQ(settings::FindIniKey("sites/nothing"), nullptr);
    EXPECT_EQ(settings::FindConfigLine("view/zoom"), nullptr);
    // The settings panel's lines, at the numbers of the file format.
    EXPECT_EQ(settings::FindConfigLine(settings::key::kUseEscForW2)->line, 66u);
    EXPECT_EQ(settings::FindConfigLine(settings::key::kAnalyzer)->line, 67u);
    EXPECT_EQ(defaults.cities.Capital(), "http://capitalcity.game.example/");
}

TEST(SettingsTable, AMissingKeyOrAValueThatFailsItsCheckGivesTheDefault) {
    // Stands in for the settings file, mixing values that pass their checks with ones that fail.
    // Keys left out, such as cities/angelscity, test the missing case.
    const std::map<std::string, std::string> given = {{"http/connectTimeout", "abc"},
                                                      {"http/totalTimeout", " 4 "},
                                                      {"view/zoom", "9"},
                                                      {"w2/zoom", "0.5"},
                                                      {"alarm/notify", "off"},
                                                      {"view/mute", "sometimes"},
                                                      {"sites/home", "http://h"},
                                                      {"cities/suncity", "http://s/"},
                                                      {"other/key", "x"}};
    // The loader asks the callback for a key's text, and nullopt tells it the key is absent.
    const ProgramSettings s =
        settings::ProgramSettingsFrom([&](std::string_view key) -> std::optional<std::string> {
            const auto it = given.find(std::string(key));
            return it == given.end() ? std::nullopt : std::optional(it->second);
        });
    // "abc" is no number, so the default 10 is used, while " 4 " loses its blanks and counts as 4.
    EXPECT_EQ(s.httpConnectTimeout, 10);
    EXPECT_EQ(s.httpTotalTimeout, 4);
    // 9 is above the largest zoom of 5, so the result is 1.0.
    EXPECT_EQ(s.viewZoom, 1.0);
    EXPECT_EQ(s.w2Zoom, 0.5);
    EXPECT_FALSE(s.alarmNotify);
    EXPECT_FALSE(s.viewMute);
    EXPECT_EQ(s.homeSite, "http://h");
    EXPECT_EQ(s.cities.BaseUrl("suncity"), "http://s/");
    // Setting one city's address leaves the other cities at their defaults.
    EXPECT_EQ(s.cities.BaseUrl("angelscity"), "http://angelscity.game.example/");
    EXPECT_EQ(s.shAnalyzer, "http://sh.example/");
}

// The README's table of settings.ini keys names every key of the table, and no other.
TEST(SettingsTable, TheReadmeNamesEveryKeyOfSettingsIni) {
    std::ifstream in(VARSEL_README);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::size_t from = readme.find("## Program settings (`settings.ini`)");
    ASSERT_NE(from, std::string::npos);
    // The section ends at the next heading of the same level; a "###" heading does not match,
    // because its third character is not a blank. If no heading follows, the position is npos and
    // substr simply takes the rest of the text.
    const std::size_t to = readme.find("\n## ", from + 1);
    const std::string section = readme.substr(from, to - from);
    std::set<std::string> named;
    // The key column: the first cell of each table row, keys in backticks.
    std::istringstream rows(section);
    for (std::string row; std::getline(rows, row);) {
        if (row.rfind("| `", 0) != 0)
            continue;
        // Takes what lies between the first two bars. In "| `a/b` | 10 |" the second bar is at 8,
        // so seven characters from position 1 give " `a/b` ".
        const std::string cell = row.substr(1, row.find('|', 1) - 1);
        // Walks the backticks in pairs, since one cell may name several keys. In " `a/b` " the
        // pair is at 1 and 5, and the three characters from 2 are the key. A backtick without a
        // partner ends the cell.
        for (std::size_t at = cell.find('`'); at != std::string::npos;) {
            const std::size_t end = cell.find('`', at + 1);
            if (end == std::string::npos)
                break;
            named.insert(cell.substr(at + 1, end - at - 1));
            at = cell.find('`', end + 1);
        }
    }
    std::set<std::string> table;
    for (const settings::IniKey& row : settings::IniKeys())
        table.insert(std::string(row.key));
    // Comparing whole sets catches both a key the README lacks and one it names that the table
    // does not have.
    EXPECT_EQ(named, table);
}
