/*
 * Pins down the error log's time format, what its report file holds after several calls, and what
 * happens when that file cannot be written. Tests that build a log pass a lambda as its clock, so
 * the text can be compared byte for byte. They work on real files in the temporary folder.
 */
#include "app/ErrorLog.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::tm At(int h, int m, int s) {
    std::tm t{};
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

}  // namespace

TEST(ErrorLog, TimeHasNoLeadingZeroInTheHours) {
    EXPECT_EQ(ErrorLog::FormatTime(At(9, 5, 7)), "9:05:07");
    EXPECT_EQ(ErrorLog::FormatTime(At(23, 59, 0)), "23:59:00");
    EXPECT_EQ(ErrorLog::FormatTime(At(0, 0, 0)), "0:00:00");
}

TEST(ErrorLog, EveryCallRewritesTheWholeFile) {
    const fs::path dir = fs::temp_directory_path() / "varsel-errorlog-test";
    fs::create_directories(dir);
    const fs::path file = dir / "BugsReport.txt";
    std::ofstream(file) << "old run\r\n";

    ErrorLog log(file, {}, [] { return At(9, 5, 7); });
    EXPECT_TRUE(log.DeleteOldReport());
    EXPECT_FALSE(fs::exists(file));
    log.LogError("first");
    log.LogError("second");
    EXPECT_EQ(ReadFile(file), "9:05:07 first\r\n9:05:07 second\r\n");
    fs::remove_all(dir);
}

TEST(ErrorLog, AFileThatCannotBeWrittenIsReportedAndKeptForTheNextCall) {
    const fs::path dir = fs::temp_directory_path() / "varsel-errorlog-fail";
    // A folder left by an aborted run would let the first write succeed, so it has to go first.
    fs::remove_all(dir);
    std::vector<std::string> shown;
    ErrorLog log(
        dir / "BugsReport.txt", [&](const std::string& m) { shown.push_back(m); },
        [] { return At(1, 2, 3); });
    log.LogError("lost?");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string(ErrorLog::kWriteFailed));

    // Now the write can succeed, and the line that failed earlier must come out ahead of the new
    // one.
    fs::create_directories(dir);
    log.LogError("next");
    EXPECT_EQ(ReadFile(dir / "BugsReport.txt"), "1:02:03 lost?\r\n1:02:03 next\r\n");
    fs::remove_all(dir);
}

// The log holds addresses with logins: a new file is the owner's alone (whatever the umask); a
// file that is there keeps the rights it has.
TEST(ErrorLog, ANewReportIsOwnerOnlyAnOldOneKeepsItsRights) {
    const TempDir dir;
    const fs::path file = dir.path() / "BugsReport.txt";
    ErrorLog log(file, {}, [] { return At(9, 5, 7); });
    // A umask of 077 would turn a file created with 0666 into 0600 and hide the wrong mode. The
    // mask is process-wide, so it is restored right after the creation.
    const mode_t mask = ::umask(0);
    log.LogError("first");
    ::umask(mask);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // 0640 differs from the 0600 of a new file, so a rewrite that reset the rights would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    log.LogError("second");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ReadFile(file), "9:05:07 first\r\n9:05:07 second\r\n");
}
