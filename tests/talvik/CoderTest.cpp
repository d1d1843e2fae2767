// Coder called by name through dlopen, on real files in a temporary current directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "talvik/Base64Group.h"
#include "talvik/TalvikTestSupport.h"

namespace {

namespace fs = std::filesystem;
using talvik_test::Library;
using talvik_test::ReadFile;
using talvik_test::WriteFile;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class CoderTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the current directory is already the temporary
    // one. If the library is first loaded here, a relative VARSEL_BIN_DIR would be looked up in
    // that folder.
    void SetUp() override { ASSERT_TRUE(Library::Get().Complete()) << Library::Get().error; }

    talvik_test::TempDir m_dir;
    // Must stay declared after m_dir: it takes its path from there, and being destroyed first it
    // restores the old current directory before m_dir ends.
    talvik_test::CurrentDir m_cwd{m_dir.path()};
};

TEST_F(CoderTest, PacksIntoLinesOf72) {
    struct Case {
        const char* name;
        std::string plain;
        std::string text;
    };
    // One line holds 18 groups of 4 characters, which is 72 characters for 54 plain bytes.
    const std::string abc18 = Repeat("YWJj", 18);
    // The read that comes up short ends the file and is still written as a group, with old bytes
    // left in the buffer. In "abcd" the last read replaces only the first byte, giving "dbc" with
    // count 1: the low bits 00 of "d" and the top bits 0110 of the old "b" make 6, or "G", so the
    // group is "ZG==". With a zero there it would be "ZA==".
    const Case cases[] = {
        {"empty: the group of a read that returned nothing", "", "A===\r\n"},
        {"three bytes", "Man", "TWFuT===\r\n"},
        {"one byte left", "abcd", "YWJjZG==\r\n"},
        {"the buffer keeps the bytes of the previous read", std::string("\0\0\xFFMa", 5),
         "AAD/TWH=\r\n"},
        // "ab" lands on the "abc" of the previous read, so the "c" shows in the third character.
        {"53 bytes: one full line ending in one '=', then an empty line", Repeat("abc", 17) + "ab",
         Repeat("YWJj", 17) + "YWJ=\r\n\r\n"},
        // The final group is byte 52 still in the buffer: its top six bits, then "===".
        {"54 bytes: a full line, then the final group",
         Repeat("abc", 17) + "\xFC"
                             "bc",
         Repeat("YWJj", 17) + "/GJj\r\n/===\r\n"},
        {"162 bytes: three full lines, then the final group", Repeat("abc", 54),
         abc18 + "\r\n" + abc18 + "\r\n" + abc18 + "\r\nY===\r\n"},
    };
    for (const auto& c : cases) {
        // Coder takes the name without its extension, reads "cfg.temp" and writes "cfg.ini". From
        // the second case on, an ".ini" from the previous case is already there.
        WriteFile("cfg.temp", c.plain);
        Library::Get().coder("cfg");
        EXPECT_EQ(ReadFile("cfg.ini"), c.text) << c.name;
        EXPECT_FALSE(fs::exists("cfg.temp")) << c.name;
    }
}

TEST_F(CoderTest, ReplacesAnExistingIni) {
    // The old content is much longer than the new text, so any part of it that survived would show
    // in the comparison.
    WriteFile("set.ini", std::string(5000, 'x'));
    WriteFile("set.temp", "abc");
    WriteFile("other.temp", "abc");
    Library::Get().coder("set");
    EXPECT_EQ(ReadFile("set.ini"), "YWJjY===\r\n");
    EXPECT_FALSE(fs::exists("set.temp"));
    EXPECT_TRUE(fs::exists("other.temp"));
    EXPECT_FALSE(fs::exists("other.ini"));
}

TEST_F(CoderTest, LongFileKeepsLineShape) {
    std::string plain;
    // The bytes repeat every 251 positions. As 251 is not a multiple of 3, the pattern shifts
    // against the three-byte groups, and zero bytes occur among them.
    for (int i = 0; i < 100000; ++i)
        plain += char(i * 7 % 251);
    WriteFile("big.temp", plain);
    Library::Get().coder("big");
    const auto text = ReadFile("big.ini");
    // 100000 bytes = 33333 full groups + one of one byte: 33334 groups in lines of 18.
    std::size_t lines = 0, pos = 0;
    for (;;) {
        const auto end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        const auto length = end - pos;
        pos = end + 2;
        ++lines;
        // The text has to end with a line break, so reaching its end right after one marks the
        // last line. It holds 33334 % 18 = 16 groups, or 64 characters.
        if (pos == text.size()) {
            EXPECT_EQ(length, 33334 % 18 * 4);
            break;
        }
        ASSERT_EQ(length, 72u) << "line " << lines;
    }
    EXPECT_EQ(lines, 33334 / 18 + 1);
    EXPECT_EQ(text.substr(text.size() - 4), "==\r\n");
}

// No ".temp" to read: nothing is made, an ".ini" already there stays as it was.
TEST_F(CoderTest, MissingOrUnreadableTemp) {
    Library::Get().coder("none");
    EXPECT_FALSE(fs::exists("none.ini"));

    WriteFile("kept.ini", "old");
    Library::Get().coder("kept");
    EXPECT_EQ(ReadFile("kept.ini"), "old");

    fs::create_directory("folder.temp");
    Library::Get().coder("folder");
    EXPECT_FALSE(fs::exists("folder.ini"));
    EXPECT_TRUE(fs::is_directory("folder.temp"));

    Library::Get().coder(nullptr);
    Library::Get().coder("");
    EXPECT_FALSE(fs::exists(".ini"));
}

// The ".ini" cannot be created: the call returns and the plain file stays for another try.
TEST_F(CoderTest, IniCannotBeCreated) {
    WriteFile("busy.temp", "abc");
    // A directory of the same name blocks the file even for a user whom file permissions would not
    // stop.
    fs::create_directory("busy.ini");
    Library::Get().coder("busy");
    EXPECT_EQ(ReadFile("busy.temp"), "abc");
    EXPECT_TRUE(fs::is_directory("busy.ini"));

    WriteFile("deep.temp", "abc");
    // The folder in the name does not exist, and the "deep.temp" in the current directory must not
    // be taken in its place.
    Library::Get().coder("no-such-folder/deep");
    EXPECT_EQ(ReadFile("deep.temp"), "abc");
}

TEST(GroupEncoder, Groups) {
    struct Case {
        unsigned char bytes[3];
        unsigned count;
        const char* text;
    };
    // A count of 3 or more gives no padding, and a count of 0 still gives one character from the
    // first byte. Bytes beyond the count can show through: with 255 in third place "Ma" ends in
    // "H=" where a zero gives "E=".
    const Case cases[] = {
        {{'M', 'a', 'n'}, 3, "TWFu"}, {{'M', 'a', 0}, 2, "TWE="},     {{'M', 0, 0}, 1, "TQ=="},
        {{'M', 'a', 255}, 2, "TWH="}, {{'M', 'a', 'n'}, 0, "T==="},   {{0, 0, 0}, 0, "A==="},
        {{255, 255, 255}, 3, "////"}, {{'M', 'a', 'n'}, 200, "TWFu"},
    };
    for (const auto& c : cases) {
        // The text is built with a length of 4, so the group needs no terminating zero.
        const auto group = talvik::EncodeGroup(talvik::MakeGroup(c.bytes, c.count));
        EXPECT_EQ(std::string(group.data(), 4), c.text);
    }
}

}  // namespace
