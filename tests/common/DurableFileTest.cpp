#include "common/DurableFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

TEST(DurableFile, ReplacedWholeOrNotAtAll) {
    const TempDir dir;
    const auto file = dir.path() / "logchat.htm";
    ASSERT_TRUE(durable::ReplaceFile(file, "first page, longer\r\n", 0644));
    ASSERT_TRUE(durable::ReplaceFile(file, "second\r\n", 0644));
    EXPECT_EQ(ReadFile(file), "second\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    std::string error;
    EXPECT_FALSE(durable::ReplaceFile(dir.path() / "missing" / "logchat.htm", "x", 0644, &error));
    EXPECT_FALSE(error.empty());
    // A directory where the file should be: the rename fails, nothing is left beside it.
    std::filesystem::create_directory(dir.path() / "taken");
    error.clear();
    EXPECT_FALSE(durable::ReplaceFile(dir.path() / "taken", "x", 0644, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.new"));
    // Something else under the name written beside the file is left alone, the file too.
    std::filesystem::create_directory(dir.path() / "logchat.htm.new");
    EXPECT_FALSE(durable::ReplaceFile(file, "third\r\n", 0644));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "logchat.htm.new"));
    EXPECT_EQ(ReadFile(file), "second\r\n");
}

namespace {

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

}  // namespace

// A new file gets the rights asked for whatever the umask; one that is replaced keeps its own,
// also those the umask would have narrowed.
TEST(DurableFile, ANewFileGetsItsModeAReplacedOneKeepsItsRights) {
    const TempDir dir;
    const auto file = dir.path() / "logchat.htm";
    const mode_t mask = ::umask(0);
    ASSERT_TRUE(durable::ReplaceFile(file, "new", 0600));
    ::umask(mask);
    EXPECT_EQ(ModeOf(file), 0600u);
    for (const mode_t kept : {0644u, 0640u, 0664u, 0400u}) {
        ::chmod(file.c_str(), kept);
        const mode_t old = ::umask(022);
        EXPECT_TRUE(durable::ReplaceFile(file, "again", 0600));
        ::umask(old);
        EXPECT_EQ(ModeOf(file), kept) << std::oct << kept;
    }
}

// Pieces of every size reach the file in order, across the writer's buffer and past it.
TEST(DurableFile, PiecesAreWrittenInOrderWhateverTheirSize) {
    const TempDir dir;
    const auto file = dir.path() / "pieces";
    std::string expected;
    const std::size_t sizes[] = {0, 1, 7, 65535, 1, 65536, 3, 200000, 65536 - 4, 4, 1};
    ASSERT_TRUE(durable::ReplaceFileWith(file, 0600, [&](durable::Output& out) {
        char c = 'a';
        for (const std::size_t n : sizes) {
            const std::string piece(n, c);
            c = c == 'z' ? 'a' : char(c + 1);
            expected += piece;
            out.Append(piece);
        }
    }));
    EXPECT_EQ(ReadFile(file), expected);
    // A full disk under the new file's name: the failure is reported, nothing is left.
    std::filesystem::create_symlink("/dev/full", dir.path() / "pieces.new");
    std::string error;
    EXPECT_FALSE(durable::ReplaceFileWith(
        file, 0600, [](durable::Output& out) { out.Append(std::string(100000, 'x')); }, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "pieces.new")));
}
