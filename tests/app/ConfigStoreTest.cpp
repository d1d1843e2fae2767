#include "app/Base64Unit.h"
#include "app/ConfigStore.h"
#include "common/Cp1251.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = fs::temp_directory_path() / ("varsel-config-" + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

TEST(ConfigStore, AccessRulesPastTheEnd) {
    ConfigStore store;
    EXPECT_EQ(store.Size(), 50u);
    EXPECT_EQ(store.Read(49), "");
    EXPECT_EQ(store.Read(100), "");
    store.Write(100, "x");
    EXPECT_EQ(store.Size(), 50u);
    EXPECT_EQ(store.Read(100), "");
    store.Write(3, "y");
    EXPECT_EQ(store.Read(3), "y");
}

TEST(ConfigStore, StoreThenLoadGivesTheSameLines) {
    TempDir dir;
    ConfigStore store;
    std::vector<std::string> lines(77);
    lines[0] = "Вася"_w;
    lines[1] = "";
    lines[2] = "login with spaces & = + %";
    lines[48] = "Привет всем!"_w;
    lines[76] = "ok";
    store.SetLines(lines);
    store.StoreConfig(dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "config.temp"));
    EXPECT_FALSE(fs::exists(dir.path() / "config.ex.new"));

    ConfigStore again;
    EXPECT_EQ(again.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(again.Lines(), lines);

    // Storing what was loaded reproduces the file byte for byte.
    const std::string first = ReadFile(dir.path() / "config.ex");
    again.StoreConfig(dir.path());
    EXPECT_EQ(ReadFile(dir.path() / "config.ex"), first);
    EXPECT_EQ(first, base64unit::Pack(ConfigStore::JoinPlain(lines)));
}

TEST(ConfigStore, WritesPastTheEndLeaveTheStoredFileUnchanged) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    store.StoreConfig(dir.path());
    const std::string before = ReadFile(dir.path() / "config.ex");
    store.Write(100, "x");
    store.StoreConfig(dir.path());
    EXPECT_EQ(ReadFile(dir.path() / "config.ex"), before);
}

TEST(ConfigStore, PlainFormSplitsAtEveryLineBreak) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ConfigStore::SplitPlain("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(ConfigStore::SplitPlain("a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(ConfigStore::SplitPlain("a\nb\rc"), (V{"a", "b", "c"}));
    EXPECT_EQ(ConfigStore::SplitPlain(""), V{});
}

TEST(ConfigStore, MissingFileStartsWithTheDefaults) {
    TempDir dir;
    ConfigStore store;
    EXPECT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Missing);
    EXPECT_EQ(store.Lines(), DefaultConfigLines());
    ASSERT_GE(store.Size(), 77u);
    for (std::size_t n : {69u, 70u, 73u}) {
        const std::string v = store.Read(n);
        ASSERT_FALSE(v.empty()) << n;
        EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << n;
    }
}

TEST(ConfigStore, UnreadableFileIsKeptAsideNeverOverwritten) {
    TempDir dir;
    fs::create_directory(dir.path() / "config.ex");  // present, but not a readable file
    WriteFile(dir.path() / "config.ex" / "inside", "precious");
    ConfigStore store;
    EXPECT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Unreadable);
    EXPECT_EQ(store.Size(), 50u);
    store.StoreConfig(dir.path());
    EXPECT_EQ(ReadFile(dir.path() / "config.ex.bad" / "inside"), "precious");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "config.ex"));
}

TEST(ConfigStore, FailingDiskLeavesTheOldFileAndReportsTheError) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    store.StoreConfig(dir.path());
    const std::string before = ReadFile(dir.path() / "config.ex");

    // Every byte of the new file goes to a full disk.
    fs::create_symlink("/dev/full", dir.path() / "config.ex.new");
    store.Write(0, "changed");
    EXPECT_THROW(store.StoreConfig(dir.path()), ConfigError);
    EXPECT_EQ(ReadFile(dir.path() / "config.ex"), before);
    EXPECT_FALSE(fs::exists(dir.path() / "config.temp"));
    EXPECT_EQ(store.Read(0), "changed");  // the lines in memory stay as they are

    // Once the disk has room again the store goes through.
    fs::remove(dir.path() / "config.ex.new");
    store.StoreConfig(dir.path());
    ConfigStore again;
    again.LoadConfig(dir.path());
    EXPECT_EQ(again.Read(0), "changed");
}

TEST(ConfigStore, APlainFormThatCannotBeWrittenStopsTheStore) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    // A directory named config.temp cannot take the plain form: the store fails before
    // config.ex is touched.
    fs::create_directory(dir.path() / "config.temp");
    EXPECT_THROW(store.StoreConfig(dir.path()), ConfigError);
    EXPECT_FALSE(fs::exists(dir.path() / "config.ex"));
}
