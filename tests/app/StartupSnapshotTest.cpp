// The start-up's snapshot of the configuration: what each restored line holds and where the
// first line that is not a number ends the restore, for a table of configurations.
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/SettingsTable.h"
#include "app/StartupSnapshot.h"
#include "common/Cp1251.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

struct Case {
    const char* name;
    std::map<std::size_t, std::string> changes;  // to the default lines
    std::size_t lineCount;                       // the lines kept (a short store)
    std::optional<std::size_t> stop;             // where the restore ends
};

const Case kCases[] = {
    {"defaults", {}, cfg::kLineCount, std::nullopt},
    {"good numbers", {{70, "250"}, {69, "+40"}, {73, "-3"}, {71, "70"}}, cfg::kLineCount, {}},
    {"maximum not a number", {{70, "сто"_w}, {69, "50"}, {71, "70"}}, cfg::kLineCount, 70},
    {"maximum empty", {{70, ""}}, cfg::kLineCount, 70},
    {"start HP not a number", {{69, "x"}}, cfg::kLineCount, 69},
    {"start HP beyond 32 bits", {{69, "4294967296"}}, cfg::kLineCount, 69},
    {"start HP with a blank", {{69, " 5"}}, cfg::kLineCount, 69},
    {"minutes not a number", {{73, "пять"_w}, {74, "ok"}}, cfg::kLineCount, 73},
    {"the first bad number counts", {{73, "x"}, {69, "x"}}, cfg::kLineCount, 69},
    {"a bad number on a line the restore does not convert",
     {{71, "x"}, {67, "x"}},
     cfg::kLineCount,
     {}},
    {"short: up to line 69", {}, 70, 70},
    {"short: no line of the restore", {}, 50, 70},
};

TEST(StartupSnapshot, EachLineIsReachedUpToTheFirstLineThatIsNotANumber) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = DefaultConfigLines();
        for (const auto& [line, text] : c.changes)
            lines[line] = text;
        lines.resize(c.lineCount);
        const StartupSnapshot snapshot(lines);

        EXPECT_EQ(snapshot.StopLine(), c.stop);
        EXPECT_EQ(snapshot.Reaches(StartupSnapshot::kEnd), !c.stop);
        bool stopped = false;
        for (const StartupSnapshot::RestoreLine& row : StartupSnapshot::RestoreOrder()) {
            SCOPED_TRACE(row.line);
            stopped = stopped || row.line == c.stop;
            const std::string text = row.line < lines.size() ? lines[row.line] : std::string();
            EXPECT_EQ(snapshot.Reaches(row.line), !stopped);
            EXPECT_EQ(snapshot.Text(row.line), stopped ? "" : text);
            EXPECT_EQ(snapshot.Ok(row.line), !stopped && text == "ok");
            if (row.kind == StartupSnapshot::Kind::Number && !stopped)
                EXPECT_EQ(snapshot.Number(row.line), std::stoi(text));
            else
                EXPECT_EQ(snapshot.Number(row.line), std::nullopt);
        }
    }
}

// The restore's order: the settings panel's lines as its table has them, the HP timer's alarm
// outputs, maximum, start HP and mode, then the phrase repeat minutes; the end after them all.
TEST(StartupSnapshot, TheRestoreOrder) {
    std::vector<std::size_t> order;
    for (const StartupSnapshot::RestoreLine& row : StartupSnapshot::RestoreOrder())
        order.push_back(row.line);
    std::vector<std::size_t> expected;
    for (const settings::ConfigLine& row : settings::ConfigLines())
        expected.push_back(row.line);
    for (std::size_t line : {74, 75, 70, 69, 71, 73})
        expected.push_back(line);
    EXPECT_EQ(order, expected);
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(StartupSnapshot::Position(order[k]), k);
    EXPECT_EQ(StartupSnapshot::Position(StartupSnapshot::kEnd), order.size());
    EXPECT_EQ(StartupSnapshot::Position(cfg::kChatColour), order.size());
}

// A short config.ex starts its missing lines as the defaults: numbers where numbers belong.
TEST(StartupSnapshot, AShortFileRunsToTheEnd) {
    TempDir dir;
    std::vector<std::string> lines(65, "x");  // up to line 64
    WriteFile(dir.path() / "config.ex", config_base64::Pack(ConfigStore::JoinPlain(lines)));
    ConfigStore config;
    ASSERT_EQ(config.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
    const StartupSnapshot snapshot = StartupSnapshot::Read(config);
    EXPECT_EQ(snapshot.StopLine(), std::nullopt);
    EXPECT_EQ(snapshot.Text(cfg::kClearLoginsOnClose), "x");
    EXPECT_EQ(snapshot.Number(cfg::kHpMaximum), 100);
    EXPECT_EQ(snapshot.Number(cfg::kRepeatMinutes), 0);
}

}  // namespace
