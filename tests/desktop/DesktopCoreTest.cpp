/*
 * Checks the desktop parts that need no window: zoom steps and their stored text, the start page
 * with its login links, the folder lock and the local socket helpers. The zoom and link tests are
 * tables of input and expected result. Links are tested in both directions, because the page is
 * built from the same prefix and slot numbers that are parsed when a link is clicked. The lock and
 * socket tests work on real files in temporary folders.
 */
#include "common/Cp1251.h"
#include "desktop/DesktopCore.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using namespace desktop;

namespace {

// The .invalid top-level domain is reserved and never resolves, so these links cannot name a real
// site.
constexpr const char* kPrefix = "http://varsel-lite.invalid/";

TEST(Zoom, StepsStopAtTheEndsAndSnapOddValues) {
    struct Case {
        double from;
        int direction;
        double to;
    };
    // A step goes to the nearest listed zoom in the given direction, also from a value between
    // two: 1.17 gives 1.25 upwards and 1.1 downwards. Values outside the range come back to its
    // nearer end, so 9.0 stepped down is 5.0.
    const Case cases[] = {
        {1.0, +1, 1.1},  {1.0, -1, 0.9}, {1.1, -1, 1.0},   {0.25, -1, 0.25},
        {5.0, +1, 5.0},  {4.0, +1, 5.0}, {1.17, +1, 1.25}, {1.17, -1, 1.1},
        {0.1, +1, 0.25}, {9.0, -1, 5.0}, {1.001, +1, 1.1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StepZoom(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(Zoom, StoredTextRoundTripsAndAnythingElseIsOne) {
    for (double z : {0.25, 0.33, 0.9, 1.0, 1.25, 2.5, 5.0})
        EXPECT_DOUBLE_EQ(ParseZoom(ZoomText(z)), z) << z;
    EXPECT_EQ(ZoomText(1.0), "1");
    EXPECT_EQ(ZoomText(1.25), "1.25");
    EXPECT_EQ(ZoomText(0.9), "0.9");
    // Numbers outside 0.25 to 5, such as "0.1" and "6", fall back to 1 and are not clamped to the
    // nearer end as a step would do. The whole text must be a number, so "1.5x" fails, though
    // spaces around it are accepted.
    for (const char* bad : {"", "abc", "1,5", "0.1", "6", "nan", "inf", "-1", "1.5x", "1e999"})
        EXPECT_DOUBLE_EQ(ParseZoom(bad), 1.0) << bad;
    EXPECT_DOUBLE_EQ(ParseZoom(" 1.5 "), 1.5);
}

TEST(StartPage, LinksTable) {
    struct Case {
        std::string url;
        StartLink::Kind kind;
        int slot;
    };
    const std::string p = kPrefix;
    // Only slots 1 to 5 are links. "login/12" must be refused whole and not read as slot 1 with
    // something after it.
    const Case cases[] = {
        {p + "login/1", StartLink::Kind::Saved, 1},
        {p + "login/5", StartLink::Kind::Saved, 5},
        {p + "login/new", StartLink::Kind::New, 0},
        {p + "login/0", StartLink::Kind::None, 0},
        {p + "login/6", StartLink::Kind::None, 0},
        {p + "login/12", StartLink::Kind::None, 0},
        {p + "login/", StartLink::Kind::None, 0},
        {p, StartLink::Kind::None, 0},
        {"http://other.example/login/1", StartLink::Kind::None, 0},
        {"", StartLink::Kind::None, 0},
    };
    for (const auto& c : cases) {
        const StartLink link = ParseStartLink(kPrefix, c.url);
        EXPECT_EQ(link.kind, c.kind) << c.url;
        EXPECT_EQ(link.slot, c.slot) << c.url;
    }
    EXPECT_EQ(StartLinkUrl(kPrefix, 3), p + "login/3");
    // Slot 0 is written as the "new" link, so it round-trips although the literal "login/0" is
    // refused.
    EXPECT_EQ(ParseStartLink(kPrefix, StartLinkUrl(kPrefix, 0)).kind, StartLink::Kind::New);
}

TEST(StartPage, SavedLoginsBecomeEscapedLinksAndEmptySlotsAreLeftOut) {
    const std::string tmpl =
        "<body><a href=\"<!--new-->\">x</a><!--logins--><i><!--version--></i>"
        "<!--logins--></body>";
    // Slot 2 has no name and gets no item, yet slot 3 keeps its own number, because a link names
    // the slot and not its place in the list. The quotes, angle brackets and ampersand of its name
    // are escaped.
    const std::string page =
        BuildStartPage(tmpl, kPrefix, {{1, "hero"}, {2, ""}, {3, "<b>\"Ёж\"&co</b>"_w}}, "1.2.3<");
    EXPECT_NE(page.find("<a href=\"http://varsel-lite.invalid/login/new\">x</a>"),
              std::string::npos);
    EXPECT_NE(page.find("<li><a href=\"http://varsel-lite.invalid/login/1\">hero</a></li>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("login/2"), std::string::npos);
    EXPECT_NE(page.find("login/3\">&lt;b&gt;&quot;Ёж&quot;&amp;co&lt;/b&gt;</a>"_w),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<i>1.2.3&lt;</i>"), std::string::npos);
    // one marker is replaced once; a second stays as the comment it is
    EXPECT_NE(page.find("<!--logins--></body>"), std::string::npos);

    const std::string none = BuildStartPage(tmpl, kPrefix, {{1, ""}}, "1");
    EXPECT_NE(none.find("Сохранённых логинов пока нет."_w), std::string::npos);
    EXPECT_EQ(none.find("<li>"), std::string::npos);
}

TEST(FolderLock, OneHolderAtATimeAndTheLockGoesWithIt) {
    const fs::path dir =
        fs::temp_directory_path() / ("varsel-lock-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        FolderLock first(dir);
        EXPECT_EQ(first.GetState(), FolderLock::State::Held);
        // Both locks belong to one process, so the lock has to conflict between objects and not
        // just between processes.
        FolderLock second(dir);
        EXPECT_EQ(second.GetState(), FolderLock::State::Taken);
    }
    FolderLock again(dir);
    EXPECT_EQ(again.GetState(), FolderLock::State::Held);
    // A folder that cannot be locked is told apart from one locked by another holder.
    EXPECT_EQ(FolderLock(dir / "missing").GetState(), FolderLock::State::Unavailable);
    fs::remove_all(dir);
}

TEST(FolderSocket, ThePeerIsKnownAndOnlyOurOwnStaleSocketGoes) {
    // Both ends of the pair belong to this process, so the peer's user must be the test's own.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(PeerUser(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(PeerUser(-1), std::nullopt);

    const TempDir tmp;
    const fs::path stale = tmp.path() / "s", file = tmp.path() / "f";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // a program that crashed leaves its socket's name behind
    WriteFile(file, "not a socket");
    RemoveStaleSocket(stale);
    RemoveStaleSocket(file);
    // symlink_status looks at the name itself, so a link left there would count as existing even
    // with a missing target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
