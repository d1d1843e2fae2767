// What the system loader sees: the library exports exactly BD1dll, Coder and sound and needs
// nothing of Qt; the program needs libtalvik.so, finds it beside itself, imports BD1dll and
// sound (never Coder) and does not start without it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "talvik/TalvikTestSupport.h"

namespace {

namespace fs = std::filesystem;

// `status` stays -1 when the command could not be started or did not exit normally.
struct Run {
    int status = -1;
    std::string out;
};

Run Shell(const std::string& command) {
    Run r;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    // Reads to the end of the output before pclose collects the status. Only standard output comes
    // through the pipe; commands that need the error text add 2>&1.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    // pclose returns a wait status, not the exit code: a shell that exits with 3 gives 3 here, one
    // ended by a signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The quotes keep blanks and shell characters in a path literal; the path itself must not hold a
// single quote.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

struct DynamicView {
    std::set<std::string> defined;    // exported by the file
    std::set<std::string> undefined;  // imported by it
    std::set<std::string> needed;
    std::string runpath;
};

// Collects the dynamic symbols and the dynamic section by reading readelf's text, so a command
// that yields no output leaves all the fields empty.
DynamicView Inspect(const fs::path& file) {
    DynamicView v;
    std::stringstream syms(Shell("readelf -W --dyn-syms " + Quoted(file)).out);
    for (std::string line; std::getline(syms, line);) {
        std::stringstream f(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        // A symbol row has eight columns, such as "12: 0000000000001139 42 FUNC GLOBAL DEFAULT 14
        // sound"; shorter lines fail here.
        if (!(f >> num >> value >> size >> type >> bind >> vis >> ndx >> name))
            continue;
        // The column titles also make eight words, but "Num:" does not start with a digit. Local
        // symbols are neither exports nor imports.
        if (num.empty() || num.back() != ':' || !std::isdigit(static_cast<unsigned char>(num[0])) ||
            bind == "LOCAL")
            continue;
        name = name.substr(0, name.find('@'));
        (ndx == "UND" ? v.undefined : v.defined).insert(name);
    }
    std::stringstream dyn(Shell("readelf -W -d " + Quoted(file)).out);
    for (std::string line; std::getline(dyn, line);) {
        // The value stands in brackets: "(NEEDED) Shared library: [libc.so.6]" gives libc.so.6.
        const auto open = line.find('['), close = line.rfind(']');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const auto value = line.substr(open + 1, close - open - 1);
        if (line.find("(NEEDED)") != std::string::npos)
            v.needed.insert(value);
        if (line.find("(RUNPATH)") != std::string::npos ||
            line.find("(RPATH)") != std::string::npos)
            v.runpath = value;
    }
    return v;
}

TEST(Binding, LibraryExportsExactlyItsThreeEntries) {
    const auto lib = talvik_test::BinDir() / "libtalvik.so";
    ASSERT_TRUE(fs::exists(lib)) << lib;
    const auto view = Inspect(lib);
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(view.defined, (std::set<std::string>{"BD1dll", "Coder", "sound"}));
    for (const auto& n : view.needed) {
        EXPECT_EQ(n.find("Qt"), std::string::npos) << n;
        EXPECT_EQ(n.find("varsel"), std::string::npos) << n;
    }
    // The sound system comes with the first sound (SoundNoDeviceTest), not with the library.
    EXPECT_FALSE(view.needed.count("libasound.so.2"));
    EXPECT_FALSE(view.needed.count("libsndfile.so.1"));
}

TEST(Binding, RunPathIsExactlyTheOwnFolderBuiltAndInstalled) {
    // An empty element ("$ORIGIN:") would make the loader search the current directory, where
    // config.ex lives, for every library first.
    const fs::path bin = talvik_test::BinDir();
    // CMake can give an installed file another run path than the built one, so both copies are
    // inspected. The parent of the binary folder has to be the build tree.
    const talvik_test::TempDir prefix;
    const auto install = Shell("cmake --install " + Quoted(bin.parent_path()) + " --prefix " +
                               Quoted(prefix.path()) + " 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;
    std::vector<fs::path> files;
    for (const char* name : {"libtalvik.so", "varsel"}) {
        if (!fs::exists(bin / name))
            continue;  // the program is not built in every configuration
        files.push_back(bin / name);
        files.push_back(prefix.path() / "lib/varsel-lite" / name);
    }
    // The library alone gives two paths, built and installed. Without this check a folder holding
    // neither file would pass through an empty loop.
    ASSERT_GE(files.size(), 2u);
    for (const auto& file : files) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(Inspect(file).runpath, "$ORIGIN") << file;
    }
}

class ProgramBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below can rely on the
        // file being there.
        if (!fs::exists(m_program))
            GTEST_SKIP() << m_program << " is not built in this configuration";
    }
    const fs::path m_program = talvik_test::BinDir() / "varsel";
};

TEST_F(ProgramBinding, ImportsBd1dllAndSoundButNotCoder) {
    const auto view = Inspect(m_program);
    EXPECT_TRUE(view.needed.count("libtalvik.so"));
    EXPECT_TRUE(view.undefined.count("BD1dll"));
    EXPECT_TRUE(view.undefined.count("sound"));
    // Coder has to be missing from both sets: the program neither imports it nor carries a copy of
    // its own that it exports.
    EXPECT_FALSE(view.undefined.count("Coder"));
    EXPECT_FALSE(view.defined.count("Coder"));
    EXPECT_NE(view.runpath.find("$ORIGIN"), std::string::npos) << view.runpath;
}

TEST_F(ProgramBinding, FindsTheLibraryBesideItself) {
    // LD_LIBRARY_PATH is removed because the loader searches it before a RUNPATH, and it could
    // supply the library from elsewhere.
    const auto r = Shell("env -u LD_LIBRARY_PATH ldd " + Quoted(m_program));
    ASSERT_EQ(r.status, 0) << r.out;
    const auto expected =
        "libtalvik.so => " + fs::canonical(talvik_test::BinDir() / "libtalvik.so").string();
    std::string resolved;
    std::stringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.find("libtalvik.so =>") != std::string::npos)
            resolved = line;
    // ldd prints the path as the loader built it from $ORIGIN.
    const auto arrow = resolved.find("=> ");
    ASSERT_NE(arrow, std::string::npos) << r.out;
    // Skips the three characters of "=> " and cuts at the next blank, before the load address. For
    // "=> not found" this leaves "not", and canonical then throws, which fails the test.
    auto path = resolved.substr(arrow + 3);
    path = path.substr(0, path.find(' '));
    EXPECT_EQ(fs::canonical(path), fs::canonical(talvik_test::BinDir() / "libtalvik.so"))
        << expected;
}

TEST_F(ProgramBinding, DoesNotStartWithoutTheLibrary) {
    const talvik_test::TempDir dir;
    // Only the program is copied, so its $ORIGIN now names a folder without the library.
    fs::copy_file(m_program, dir.path() / "varsel");
    fs::permissions(dir.path() / "varsel", fs::perms::owner_exec, fs::perm_options::add);
    // If the program did start, timeout would end it after 20 seconds and report 124, so a hang
    // cannot pass for the expected 127.
    const auto r =
        Shell("cd " + Quoted(dir.path()) +
              " && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen timeout 20 ./varsel 2>&1");
    EXPECT_EQ(r.status, 127) << r.out;  // the loader's refusal, not a program that ran
    // 127 also stands for a command that was not found, so the output has to name the library as
    // well.
    EXPECT_NE(r.out.find("libtalvik.so"), std::string::npos) << r.out;
}

}  // namespace
