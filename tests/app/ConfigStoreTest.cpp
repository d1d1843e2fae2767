/*
 * Tests ConfigStore against real folders: lines in memory are joined into a plain form, which
 * config_base64::Pack turns into config.ex. The usual path is to fill or load a store, Write,
 * StoreConfig, then load with a second store, so that the values compared come from the disk. A
 * store works through config.temp and config.ex.new, and files it made under those names must be
 * gone afterwards. An unreadable config.ex ends up as config.ex.bad once a load and a store are
 * done. Failures are provoked with special files, directories in the way and the readBytes hook.
 */
#include "app/ConfigBase64.h"
#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "common/Cp1251.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace fs = std::filesystem;

// The lines and the message boxes take and give game text only: a UTF-8 std::string or literal
// handed to them does not compile.
static_assert(
    std::is_invocable_v<decltype(&ConfigStore::Write), ConfigStore&, std::size_t, cp1251::Text>);
// Taking the address of Write needs a single overload: a second one makes it ambiguous and stops
// the build here, even if it takes game text too.
static_assert(
    !std::is_invocable_v<decltype(&ConfigStore::Write), ConfigStore&, std::size_t, std::string>);
static_assert(
    !std::is_invocable_v<decltype(&ConfigStore::Write), ConfigStore&, std::size_t, const char*>);
// Read's result must not turn into a std::string by itself; callers ask for the raw bytes with
// bytes(), as the tests below do.
static_assert(
    !std::is_convertible_v<decltype(std::declval<const ConfigStore&>().Read(0)), std::string>);
// This positive check gives the refusals their meaning: they would also hold if Message merely
// took a different number of arguments.
static_assert(std::is_invocable_v<decltype(&Dialogs::Message), Dialogs&, cp1251::Text>);
static_assert(!std::is_invocable_v<decltype(&Dialogs::Message), Dialogs&, std::string>);
static_assert(!std::is_invocable_v<decltype(&Dialogs::Warning), Dialogs&, const char*>);
static_assert(!std::is_invocable_v<decltype(&Dialogs::Error), Dialogs&, std::string>);

namespace {}  // namespace

TEST(ConfigStore, AccessRulesPastTheEnd) {
    ConfigStore store;
    EXPECT_EQ(store.Size(), 50u);
    EXPECT_EQ(store.Read(49).bytes(), "");
    EXPECT_EQ(store.Read(100).bytes(), "");
    // A write past the end is dropped: it neither throws nor makes the list grow.
    store.Write(100, "x"_gt);
    EXPECT_EQ(store.Size(), 50u);
    EXPECT_EQ(store.Read(100).bytes(), "");
    store.Write(3, "y"_gt);
    EXPECT_EQ(store.Read(3).bytes(), "y");
}

TEST(ConfigStore, StoreThenLoadGivesTheSameLines) {
    TempDir dir;
    ConfigStore store;
    // Most of the 77 lines stay empty. They must survive the round trip, because a line is known
    // only by its index and losing one would move all those after it.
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
    // The file is the packed plain form and nothing more, which lets WriteConfigLines below build
    // a valid config.ex without a store.
    EXPECT_EQ(first, config_base64::Pack(ConfigStore::JoinPlain(lines)));
}

TEST(ConfigStore, WritesPastTheEndLeaveTheStoredFileUnchanged) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    store.StoreConfig(dir.path());
    const std::string before = ReadFile(dir.path() / "config.ex");
    store.Write(100, "x"_gt);
    store.StoreConfig(dir.path());
    EXPECT_EQ(ReadFile(dir.path() / "config.ex"), before);
}

TEST(ConfigStore, LineBreaksNeverReachALine) {
    // A break pasted into a field would shift every later line of the stored file.
    struct Case {
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"hero\n", "hero"},       {"hero\r\n", "hero"},     {"\r\nhero", "hero"},
        {"he\rro", "hero"},       {"a\nb\rc\r\nd", "abcd"}, {"\n\r\n\r", ""},
        {"no break", "no break"},
    };
    // Breaks are taken out, not replaced by a space, and the text after them is kept:
    // "a\nb\rc\r\nd" becomes "abcd".
    for (const Case& c : cases) {
        TempDir dir;
        ConfigStore byWrite;
        byWrite.SetLines(DefaultConfigLines());
        byWrite.Write(0, cp1251::Text::FromBytes(c.typed));
        byWrite.Write(76, cp1251::Text::FromBytes(c.typed));
        std::vector<std::string> lines = DefaultConfigLines();
        // SetLines is the second way into the store and has to clean its input just as Write does.
        lines[1] = c.typed;
        ConfigStore bySetLines;
        bySetLines.SetLines(lines);
        EXPECT_EQ(byWrite.Read(0).bytes(), c.stored) << c.typed;
        EXPECT_EQ(byWrite.Read(76).bytes(), c.stored) << c.typed;
        EXPECT_EQ(bySetLines.Read(1).bytes(), c.stored) << c.typed;

        byWrite.StoreConfig(dir.path());
        ConfigStore again;
        ASSERT_EQ(again.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
        std::vector<std::string> expected = DefaultConfigLines();
        expected[0] = expected[76] = c.stored;
        EXPECT_EQ(again.Lines(), expected) << c.typed;
    }
}

TEST(ConfigStore, PlainFormSplitsAtEveryLineBreak) {
    using V = std::vector<std::string>;
    // A final break ends the last line and opens no further one, while two breaks in a row hold an
    // empty line between them. The pair \r\n counts as one break.
    EXPECT_EQ(ConfigStore::SplitPlain("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(ConfigStore::SplitPlain("a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(ConfigStore::SplitPlain("a\nb\rc"), (V{"a", "b", "c"}));
    // Empty text gives no lines at all, not one empty line, so a load from it has nothing that
    // would take the place of a default.
    EXPECT_EQ(ConfigStore::SplitPlain(""), V{});
}

TEST(ConfigStore, MissingFileStartsWithTheDefaults) {
    TempDir dir;
    ConfigStore store;
    EXPECT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Missing);
    EXPECT_EQ(store.Lines(), DefaultConfigLines());
    // Read gives an empty text past the end, so the size is checked first to tell a missing line
    // from an empty default.
    ASSERT_GE(store.Size(), 77u);
    for (std::size_t n : {69u, 70u, 73u}) {
        const std::string v = store.Read(n).bytes();
        // The digit search below also finds nothing wrong in an empty string, so emptiness has to
        // be ruled out first.
        ASSERT_FALSE(v.empty()) << n;
        EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << n;
    }
}

namespace {

// The mask 07777 keeps the set-id and sticky bits as well as the access rights. EXPECT is used
// because ASSERT cannot return from a function that has a result.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

void WriteConfigLines(const fs::path& dir, const std::vector<std::string>& lines) {
    WriteFile(dir / "config.ex", config_base64::Pack(ConfigStore::JoinPlain(lines)));
}

// Loads on another thread so that a load that blocks fails the test instead of hanging it.
ConfigStore::LoadResult LoadWithin(ConfigStore& store, const fs::path& dir) {
    // The async policy is needed: a deferred task would not start until get(), and wait_for would
    // never report it ready. The captured references stay valid because get() below waits for the
    // thread.
    auto done = std::async(std::launch::async, [&] { return store.LoadConfig(dir); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let a reader blocked on a FIFO go before failing.
        const int fd = ::open((dir / "config.ex").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        ADD_FAILURE() << "the load blocked";
    }
    return done.get();
}

}  // namespace

TEST(ConfigStore, UnreadableFileStartsOnTheDefaultsAndIsKeptAside) {
    // make puts something unreadable at config.ex; check then looks for the same thing, unchanged,
    // under config.ex.bad.
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make;
        std::function<void(const fs::path& bad)> check;
        bool failReadAfterFirstBytes = false;
    };
    const std::string someLines =
        config_base64::Pack(ConfigStore::JoinPlain({"hero", "pass", "x"}));
    const Case cases[] = {
        {"a directory",
         [](const fs::path& dir) {
             fs::create_directory(dir / "config.ex");
             WriteFile(dir / "config.ex" / "inside", "precious");
             // 0755 differs from the 0600 expected of the new config.ex, so rights taken over from
             // the directory would show.
             fs::permissions(dir / "config.ex", fs::perms(0755));
         },
         [](const fs::path& bad) { EXPECT_EQ(ReadFile(bad / "inside"), "precious"); }},
        {"a FIFO",
         [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "config.ex").c_str(), 0600), 0); },
         [](const fs::path& bad) { EXPECT_TRUE(fs::is_fifo(bad)); }},
        {"a device",
         [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "config.ex"); },
         [](const fs::path& bad) { EXPECT_EQ(fs::read_symlink(bad), "/dev/zero"); }},
        {"a file whose first read fails (EIO)",
         [](const fs::path& dir) { fs::create_symlink("/proc/self/mem", dir / "config.ex"); },
         [](const fs::path& bad) { EXPECT_EQ(fs::read_symlink(bad), "/proc/self/mem"); }},
        {"a file with no rights whose read fails part-way (EIO)",
         [&](const fs::path& dir) {
             WriteFile(dir / "config.ex", someLines);
             fs::permissions(dir / "config.ex", fs::perms::none);
         },
         [&](const fs::path& bad) {
             // The whole content must still be there, not just the few bytes that the load got
             // before its read failed.
             EXPECT_EQ(ReadFile(bad), someLines);
             EXPECT_EQ(ModeOf(bad), 0u);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir.path());
        ConfigStore store;
        int reads = 0;
        // The hook passes on one real read of at most 6 bytes, then fails as read does, with -1
        // and errno set. A load that took those bytes for the whole file would return Loaded.
        if (c.failReadAfterFirstBytes)
            store.readBytes = [&reads](int fd, char* buffer, std::size_t) -> long {
                if (reads++ == 0)
                    return long(::read(fd, buffer, 6));
                errno = EIO;
                return -1;
            };
        EXPECT_EQ(LoadWithin(store, dir.path()), ConfigStore::LoadResult::Unreadable);
        EXPECT_EQ(store.Lines(), DefaultConfigLines());
        store.Write(62, "ok"_gt);
        store.StoreConfig(dir.path());

        c.check(dir.path() / "config.ex.bad");
        // symlink_status does not follow links, so this also proves that a link at config.ex was
        // replaced and not written through.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "config.ex")));
        EXPECT_EQ(ModeOf(dir.path() / "config.ex"), 0600u);  // never the unreadable file's rights
        ConfigStore again;
        ASSERT_EQ(again.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
        EXPECT_EQ(again.Read(62).bytes(), "ok");
        EXPECT_EQ(again.Read(58).bytes(), "Black");
    }
}

TEST(ConfigStore, KeepingAsideNeverReplacesAFileKeptBefore) {
    TempDir dir;
    // With config.ex.bad and config.ex.bad.1 taken, the two rounds must use the next free numbers,
    // 2 and 3.
    WriteFile(dir.path() / "config.ex.bad", "first");
    WriteFile(dir.path() / "config.ex.bad.1", "second");
    for (const char* third : {"third", "fourth"}) {
        // A directory in place of the file is the simplest unreadable config.ex, and the text
        // inside tells the rounds apart.
        fs::create_directory(dir.path() / "config.ex");
        WriteFile(dir.path() / "config.ex" / "inside", third);
        ConfigStore store;
        ASSERT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Unreadable);
        store.StoreConfig(dir.path());
        // The next start finds the new file readable; it is stored over, never kept aside.
        ConfigStore next;
        ASSERT_EQ(next.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
        next.StoreConfig(dir.path());
        // Clears the regular file that the round stored, so that the next round can create its
        // directory under the same name.
        fs::remove(dir.path() / "config.ex");
    }
    EXPECT_EQ(ReadFile(dir.path() / "config.ex.bad"), "first");
    EXPECT_EQ(ReadFile(dir.path() / "config.ex.bad.1"), "second");
    EXPECT_EQ(ReadFile(dir.path() / "config.ex.bad.2" / "inside"), "third");
    EXPECT_EQ(ReadFile(dir.path() / "config.ex.bad.3" / "inside"), "fourth");
    // Each round stored twice but only the first store followed an unreadable load, so two new
    // names are used and not four.
    EXPECT_FALSE(fs::exists(dir.path() / "config.ex.bad.4"));
}

TEST(ConfigStore, AReplacedReadableFileKeepsItsRightsANewOneIsOwnerOnly) {
    // 0400 grants nobody the right to write, yet the store has to succeed and leave the new file
    // with the same rights.
    for (const mode_t mode : {0600u, 0640u, 0644u, 0400u}) {
        TempDir dir;
        WriteConfigLines(dir.path(), DefaultConfigLines());
        ASSERT_EQ(::chmod((dir.path() / "config.ex").c_str(), mode), 0);
        ConfigStore store;
        ASSERT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
        store.StoreConfig(dir.path());
        EXPECT_EQ(ModeOf(dir.path() / "config.ex"), mode);
    }
    TempDir dir;
    // With a umask of 0 nothing is masked out, so the 0600 below can only come from the rights the
    // store itself asks for.
    const mode_t oldMask = ::umask(0);  // even with a permissive umask
    ConfigStore store;
    EXPECT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Missing);
    store.StoreConfig(dir.path());
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(dir.path() / "config.ex"), 0600u);
}

TEST(ConfigStore, LinesAShortFileDoesNotHoldStartAsTheDefaults) {
    const std::vector<std::string> defaults = DefaultConfigLines();
    std::vector<std::string> seventy(70, "held");
    seventy[65] = "";
    std::vector<std::string> longer(80, "mine");
    for (const auto& held :
         {std::vector<std::string>{}, std::vector<std::string>{"hero", "", "x"}, seventy, longer}) {
        SCOPED_TRACE(held.size());
        TempDir dir;
        WriteConfigLines(dir.path(), held);
        ConfigStore store;
        ASSERT_EQ(store.LoadConfig(dir.path()), ConfigStore::LoadResult::Loaded);
        std::vector<std::string> expected = held;
        for (std::size_t n = held.size(); n < defaults.size(); ++n)
            expected.push_back(defaults[n]);
        EXPECT_EQ(store.Lines(), expected);

        // Later stores of the settings lines are kept.
        store.Write(62, "ok"_gt);
        // In the shortest files both indexes exist only because the defaults filled the list;
        // without that, Write would drop the values silently.
        store.Write(76, "ok"_gt);
        store.StoreConfig(dir.path());
        ConfigStore again;
        again.LoadConfig(dir.path());
        EXPECT_EQ(again.Read(62).bytes(), "ok");
        EXPECT_EQ(again.Read(76).bytes(), "ok");
    }
}

TEST(ConfigStore, FailingDiskLeavesTheOldFileAndReportsTheError) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    store.StoreConfig(dir.path());
    const std::string before = ReadFile(dir.path() / "config.ex");

    // Every byte of the new file goes to a full disk.
    fs::create_symlink("/dev/full", dir.path() / "config.ex.new");
    // The change makes the new content differ from the old, so the comparison after the failure
    // can tell whether config.ex was touched.
    store.Write(0, "changed"_gt);
    EXPECT_THROW(store.StoreConfig(dir.path()), ConfigError);
    EXPECT_EQ(ReadFile(dir.path() / "config.ex"), before);
    EXPECT_FALSE(fs::exists(dir.path() / "config.temp"));
    EXPECT_EQ(store.Read(0).bytes(), "changed");  // the lines in memory stay as they are

    // Once the disk has room again the store goes through.
    fs::remove(dir.path() / "config.ex.new");
    // The same store is used again without a reload: the failed attempt must leave it able to
    // write the change it still holds.
    store.StoreConfig(dir.path());
    ConfigStore again;
    again.LoadConfig(dir.path());
    EXPECT_EQ(again.Read(0).bytes(), "changed");
}

TEST(ConfigStore, AFailedStoreLeavesNoFileOfItsOwn) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make;
    } const cases[] = {
        {"the plain form goes to a full disk",
         [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "config.temp"); }},
        {"the new file goes to a full disk",
         [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "config.ex.new"); }},
        {"a directory is named config.ex.new",
         [](const fs::path& dir) {
             // A directory with something in it shows that the cleanup after a failure does not
             // delete recursively what the store did not make.
             fs::create_directory(dir / "config.ex.new");
             WriteFile(dir / "config.ex.new" / "inside", "not the store's");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ConfigStore store;
        store.SetLines(DefaultConfigLines());
        store.StoreConfig(dir.path());
        const std::string before = ReadFile(dir.path() / "config.ex");
        // The obstacle is set up only after a good store, so there is an old config.ex that the
        // failing one could damage.
        c.make(dir.path());
        store.Write(0, "changed"_gt);
        EXPECT_THROW(store.StoreConfig(dir.path()), ConfigError);
        EXPECT_EQ(ReadFile(dir.path() / "config.ex"), before);
        // symlink_status looks at the link itself, so a link left behind counts even if its target
        // is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "config.temp")));
        if (fs::is_directory(dir.path() / "config.ex.new"))
            EXPECT_EQ(ReadFile(dir.path() / "config.ex.new" / "inside"), "not the store's");
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "config.ex.new")));
    }
}

// A store killed between its steps leaves the plain form (logins in clear) or an unfinished new
// file; the next start removes them and loads config.ex as it stands. A folder under one of the
// names is not the store's and stays.
TEST(ConfigStore, WhatAKilledStoreLeftIsGoneAfterTheLoad) {
    // withConfig tells whether config.ex exists beside the leftovers; newIsFolder puts a folder in
    // place of the unfinished new file.
    struct Case {
        const char* what;
        bool withConfig;
        bool newIsFolder;
    } const cases[] = {
        {"killed during a store", true, false},
        {"killed during the first store", false, false},
        {"a folder named config.ex.new", true, true},
    };
    std::vector<std::string> lines = DefaultConfigLines();
    lines[0] = "demo";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.withConfig)
            WriteConfigLines(dir.path(), lines);
        // The leftover is a readable plain form, so a load that tried to recover lines from it
        // would show up when the lines are compared below.
        WriteFile(dir.path() / "config.temp", "demo\r\nsecret\r\n");
        if (c.newIsFolder)
            fs::create_directory(dir.path() / "config.ex.new");
        else
            WriteFile(dir.path() / "config.ex.new", "ZGVtbw0Kc2Vj");
        ConfigStore store;
        // Leftovers do not count as a configuration: without config.ex the result is Missing and
        // the lines are the defaults.
        EXPECT_EQ(store.LoadConfig(dir.path()), c.withConfig ? ConfigStore::LoadResult::Loaded
                                                             : ConfigStore::LoadResult::Missing);
        EXPECT_EQ(store.Lines(), c.withConfig ? lines : DefaultConfigLines());
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "config.temp")));
        EXPECT_EQ(fs::is_directory(dir.path() / "config.ex.new"), c.newIsFolder);
        if (!c.newIsFolder) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "config.ex.new")));
        }
    }
}

TEST(ConfigStore, APlainFormThatCannotBeWrittenStopsTheStore) {
    TempDir dir;
    ConfigStore store;
    store.SetLines(DefaultConfigLines());
    // A directory named config.temp cannot take the plain form: the store fails before
    // config.ex is touched.
    fs::create_directory(dir.path() / "config.temp");
    EXPECT_THROW(store.StoreConfig(dir.path()), ConfigError);
    // No store had succeeded before, so a config.ex here could only come from the failed one. The
    // plain form has to be written first for this to hold.
    EXPECT_FALSE(fs::exists(dir.path() / "config.ex"));
}
