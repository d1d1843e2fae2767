/*
 * Checks option parsing, the choice and creation of data folders, and the lookup and copying of
 * sounds. The parsing tests pass argument lists, without a program name, to ParseCommandLine and
 * compare the returned values. Later tests hand such a result and a base folder to ChosenFolder
 * for a path, or to PrepareChosenFolder, which also creates the folder. Tests that touch the disk
 * share FolderTest, which makes a temporary root before each test and removes it afterwards.
 */
#include "app/CommandLine.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using Action = CommandLine::Action;
using Folder = CommandLine::Folder;

TEST(CommandLine, OptionsTable) {
    // In an Error row an empty dir means that the option's name is not checked. folder is compared
    // in Run rows only, so Folder::Current in the other rows is a filler.
    struct Case {
        std::vector<std::string> args;
        Action action;
        Folder folder;
        std::string dir;  // for an error: the option it names
    };
    // The rows fix precedence too: -h before --version gives Help, a repeated --dir takes the last
    // value, and two different folder options together are an error. After -- nothing is an
    // option, so even --bogus is accepted there.
    const Case cases[] = {
        {{}, Action::Run, Folder::Current, ""},
        // the toolkit's options and stray words change nothing, as before
        {{"-platform", "offscreen", "word"}, Action::Run, Folder::Current, ""},
        {{"--set", "cities/capitalcity=http://h/"}, Action::Run, Folder::Current, ""},
        {{"--set", "--dir"}, Action::Run, Folder::Current, ""},  // the value of --set
        {{"--user-data"}, Action::Run, Folder::UserData, ""},
        {{"--dir", "/tmp/a b"}, Action::Run, Folder::Named, "/tmp/a b"},
        {{"--dir=rel/x"}, Action::Run, Folder::Named, "rel/x"},
        {{"--dir", "a", "--dir", "b"}, Action::Run, Folder::Named, "b"},
        {{"--help"}, Action::Help, Folder::Current, ""},
        {{"-h", "--version"}, Action::Help, Folder::Current, ""},
        {{"--dir", "x", "-v"}, Action::Version, Folder::Current, ""},
        {{"--version"}, Action::Version, Folder::Current, ""},
        {{"--", "--help"}, Action::Run, Folder::Current, ""},
        {{"--dir"}, Action::Error, Folder::Current, ""},
        {{"--dir="}, Action::Error, Folder::Current, ""},
        {{"--set"}, Action::Error, Folder::Current, ""},
        {{"--user-data", "--dir", "x"}, Action::Error, Folder::Current, ""},
        {{"--profile", "a", "--user-data"}, Action::Error, Folder::Current, ""},
        {{"--dir", "x", "--profile=a"}, Action::Error, Folder::Current, ""},
        {{"--profile"}, Action::Error, Folder::Current, ""},
        {{"--choose-profile"}, Action::ChooseProfile, Folder::Current, ""},
        {{"--choose-profile", "--profile", "a"}, Action::Error, Folder::Current, ""},
        // the toolkit's options, with one dash or two, their values however odd
        {{"-style=Fusion", "-reverse", "--platform", "xcb", "-qwindowtitle", "--x"},
         Action::Run,
         Folder::Current,
         ""},
        {{"-display", ":1", "--name", "n", "--dir", "d", "-"}, Action::Run, Folder::Named, "d"},
        {{"--webEngineArgs", "--disable-gpu"}, Action::Run, Folder::Current, ""},
        {{"--", "--bogus"}, Action::Run, Folder::Current, ""},
        // a mistyped or unknown option is refused, before anything else is done
        {{"--bogus"}, Action::Error, Folder::Current, "--bogus"},
        {{"-x", "--help"}, Action::Error, Folder::Current, "-x"},
        {{"--user-data", "--stylee", "Fusion"}, Action::Error, Folder::Current, "--stylee"},
        {{"--help=1"}, Action::Error, Folder::Current, "--help=1"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        const CommandLine r = ParseCommandLine(c.args);
        EXPECT_EQ(r.action, c.action) << joined;
        // Checked in both directions: an error without text fails, and so does error text left on
        // a successful parse.
        EXPECT_EQ(r.action == Action::Error, !r.error.empty()) << joined;
        if (r.action == Action::Error && !c.dir.empty()) {
            // The option must be quoted exactly as typed: for --help=1 the text has to hold
            // '--help=1', value included.
            EXPECT_NE(r.error.find("'" + c.dir + "'"), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        }
        if (r.action == Action::Run) {
            EXPECT_EQ(r.folder, c.folder) << joined;
            EXPECT_EQ(r.dir, c.dir) << joined;
        }
    }
}

TEST(CommandLine, HelpListsEveryOptionAndVersionTheNumber) {
    const std::string help = UsageText("varsel");
    // The placeholders are part of the searched text, so renaming DIR in the help fails here just
    // as dropping the option does.
    for (const char* option : {"--user-data", "--dir DIR", "--profile NAME", "--choose-profile",
                               "--set KEY=VALUE", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // An empty version would still pass this comparison, as both sides use ProgramVersion; the
    // next check rules that out.
    EXPECT_EQ(VersionText(), std::string("Varsel - Lite ") + ProgramVersion() + "\n");
    EXPECT_FALSE(std::string(ProgramVersion()).empty());
}

TEST(CommandLine, UserDataFolderFollowsTheBaseDirectoryRule) {
    // The first argument counts only when it is an absolute path; null, empty and relative values
    // fall back to .local/share under the second.
    EXPECT_EQ(UserDataFolder("/x/data", "/home/u"), fs::path("/x/data/varsel-lite"));
    EXPECT_EQ(UserDataFolder("", "/home/u"), fs::path("/home/u/.local/share/varsel-lite"));
    EXPECT_EQ(UserDataFolder(nullptr, "/home/u"), fs::path("/home/u/.local/share/varsel-lite"));
    EXPECT_EQ(UserDataFolder("relative", "/home/u"), fs::path("/home/u/.local/share/varsel-lite"));
    // With no usable argument the result is an empty path, not one relative to the working
    // directory. The home folder must be absolute as well, hence the "rel" case.
    EXPECT_EQ(UserDataFolder(nullptr, nullptr), fs::path());
    EXPECT_EQ(UserDataFolder("", "rel"), fs::path());
}

// A profile's name becomes a folder's name and a word of a command line: what could climb out of
// the profiles' folder, hide in a listing or pass for an option is refused, with the rule said.
TEST(CommandLine, ProfileNamesThatCanBeAFolderOfTheirOwn) {
    // A std::string with an explicit length keeps the NUL inside a name: that row has 5 bytes,
    // where a C string would end after 3. The limit is 64 characters: Ж and 63 x's take 65 bytes
    // in UTF-8 and pass, 65 x's do not.
    struct Case {
        std::string name;
        bool allowed;
    } const cases[] = {
        {"Второй", true},
        {"alt 2 (PvP)", true},
        {"a.b", true},
        {"...", true},
        {std::string(64, 'x'), true},
        {"Ж" + std::string(63, 'x'), true},  // characters, not bytes, are counted
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/", false},
        {"../x", false},
        {"-reverse", false},
        {"tab\there", false},
        {"line\n", false},
        {std::string("nul\0x", 5), false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},    // U+0085, a control character of its own
        {"\xff\xfe", false},      // no UTF-8
        {"over\xc0\xaf", false},  // an overlong '/'
        {"cut\xd0", false},
        {std::string(65, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileNameAllowed(c.name), c.allowed);
        // Given as a separate word, -reverse must be taken as the profile's name and refused by
        // the name rule, not passed over as a toolkit option.
        const CommandLine r = ParseCommandLine({"--profile", c.name});
        if (c.allowed) {
            EXPECT_EQ(r.action, Action::Run);
            EXPECT_EQ(r.folder, Folder::Profile);
            EXPECT_EQ(r.profile, c.name);
            EXPECT_EQ(ChosenFolder(r, "/d/varsel-lite"),
                      fs::path("/d/varsel-lite/profiles") / c.name);
        } else {
            EXPECT_EQ(r.action, Action::Error);
            EXPECT_NE(r.error.find(kProfileNameRule), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        }
    }
    EXPECT_EQ(ParseCommandLine({"--profile=Второй"}).profile, "Второй");
    // An empty base gives an empty path; joining it anyway would yield the relative profiles/a.
    EXPECT_EQ(ChosenFolder(ParseCommandLine({"--profile=a"}), fs::path()), fs::path());
    EXPECT_EQ(ChosenFolder(ParseCommandLine({"--user-data"}), "/d/v"), fs::path("/d/v"));
    // With no folder option the base is ignored. An empty path therefore has two meanings, current
    // folder or no base, and only the folder field tells them apart.
    EXPECT_EQ(ChosenFolder(ParseCommandLine({}), "/d/v"), fs::path());
}

// The random number in the root's name keeps test runs at the same time out of each other's
// folders.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("varsel-cmdline-" + std::to_string(rd()));
        fs::create_directories(m_root);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    fs::path m_root;
};

TEST_F(FolderTest, PrepareCreatesAPrivateFolderAndKeepsAnExistingOne) {
    // Under this umask a plain mkdir gives 0755, so the 0700 expected below must come from
    // PrepareFolder itself.
    const mode_t old = ::umask(022);
    std::string error;
    const fs::path folder = m_root / "data" / "varsel-lite";
    ASSERT_TRUE(PrepareFolder(folder, error)) << error;
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Widened to 0750, the folder must keep its group rights: 0700 is for folders that
    // PrepareFolder creates, not for those it finds.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_TRUE(PrepareFolder(folder, error)) << error;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::group_read, fs::perms::group_read);

    // Three refusals, reported by the return value and not by an exception: a file in the folder's
    // place, a path that runs through a file, and an empty path.
    WriteFile(m_root / "file", "x");
    EXPECT_FALSE(PrepareFolder(m_root / "file", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(PrepareFolder(m_root / "file" / "below", error));
    EXPECT_FALSE(PrepareFolder(fs::path(), error));
}

// A profile's folder and the folders above it that it makes are owner-only whatever the umask;
// the list of profiles holds the folders that can be one.
TEST_F(FolderTest, AProfileFolderAndItsParentsArePrivateAndListed) {
    const fs::path userData = m_root / "data" / "varsel-lite";
    const mode_t old = ::umask(022);
    std::string error;
    const fs::path b = PrepareChosenFolder(ParseCommandLine({"--profile", "b"}), userData, error);
    const fs::path a = PrepareChosenFolder(ParseCommandLine({"--profile=Второй"}), userData, error);
    ::umask(old);
    EXPECT_EQ(b, userData / "profiles" / "b") << error;
    EXPECT_EQ(a, userData / "profiles" / "Второй") << error;
    // The first call had to make userData and profiles on its way to b, so their rights are
    // checked along with the profiles' own.
    for (const fs::path& p : {userData, userData / "profiles", a, b})
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;

    WriteFile(userData / "profiles" / "file", "x");
    // A folder whose name the rule refuses must not be listed, since --profile could not open it.
    fs::create_directories(userData / "profiles" / "-bad");
    // The order is part of the comparison: b comes first, as it does in byte order.
    EXPECT_EQ(ExistingProfiles(userData), (std::vector<std::string>{"b", "Второй"}));
    EXPECT_TRUE(ExistingProfiles(m_root / "none").empty());

    WriteFile(m_root / "plain", "x");
    // The base is a regular file, so no folder can be made below it; failure shows as an empty
    // path with the error filled in.
    EXPECT_EQ(PrepareChosenFolder(ParseCommandLine({"--profile=c"}), m_root / "plain", error),
              fs::path());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(PrepareChosenFolder(ParseCommandLine({"--profile=c"}), fs::path(), error),
              fs::path());
}

TEST_F(FolderTest, SeedSoundsCopiesOnlyWhatIsMissing) {
    fs::create_directories(m_root / "from");
    WriteFile(m_root / "from" / "0.wav", "zero");
    WriteFile(m_root / "from" / "1.wav", "one");
    WriteFile(m_root / "from" / "notes.txt", "no");
    fs::create_directories(m_root / "to" / "sound");
    // The target already has its own 1.wav, which must survive, while the missing 0.wav is copied
    // into the sound folder below the target.
    WriteFile(m_root / "to" / "sound" / "1.wav", "mine");

    SeedSounds(m_root / "from", m_root / "to");
    EXPECT_EQ(ReadFile(m_root / "to" / "sound" / "0.wav"), "zero");
    EXPECT_EQ(ReadFile(m_root / "to" / "sound" / "1.wav"), "mine");
    EXPECT_FALSE(fs::exists(m_root / "to" / "sound" / "notes.txt"));

    // With no source folder nothing is made, not even the target.
    SeedSounds(m_root / "absent", m_root / "other");
    EXPECT_FALSE(fs::exists(m_root / "other"));
}

TEST_F(FolderTest, InstalledSoundsBesideTheProgramOrInTheSharedDataFolder) {
    fs::create_directories(m_root / "build" / "bin" / "sound");
    EXPECT_EQ(InstalledSounds(m_root / "build" / "bin"), m_root / "build" / "bin" / "sound");
    // The installed layout: from usr/lib/varsel-lite the sounds are two levels up, under share.
    // With neither layout present the result is an empty path.
    fs::create_directories(m_root / "usr" / "lib" / "varsel-lite");
    fs::create_directories(m_root / "usr" / "share" / "varsel-lite" / "sound");
    EXPECT_EQ(InstalledSounds(m_root / "usr" / "lib" / "varsel-lite"),
              m_root / "usr" / "share" / "varsel-lite" / "sound");
    EXPECT_EQ(InstalledSounds(m_root / "nowhere"), fs::path());
}
