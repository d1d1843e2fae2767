#include "common/DurableFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>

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
