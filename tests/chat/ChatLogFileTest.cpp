// logchat.htm as the save writes it: the same bytes as the rewritten page in CR LF lines, written
// without a second copy of the page.
#include "ReferenceChatLog.h"
#include "chat/ChatLog.h"
#include "common/Cp1251.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {

// The bytes the test's own heap hands out while counting is on.
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocated{0};

const std::string kCap = "http://cap.example/capitalcity/";

// A chat page of about `bytes`: messages joined by "+", lines ended by CR LF, LF and CR in turn.
std::string ChatPage(std::size_t bytes) {
    std::string page = "<HTML><HEAD><TITLE>Чат</TITLE>\r\n<SCRIPT>\nfunction add(s) { }\radd("_w;
    const std::string message[] = {
        "'<font class=date>12:01</font> [<B>Алиса</B>] <font color=\"'+'Navy'+'\">Привет "
        "<IMG src=\"i/smile/1.gif\"> it\\'s >+ fine</font><BR>'+\r\n"_w,
        "'<font>Боб: ++</font><BR>'+\n"_w,
        "'<font>\"i/x.gif\"</font>'+\r"_w,
    };
    for (std::size_t k = 0; page.size() < bytes; ++k)
        page += message[k % 3];
    page += "'');\r\nif (top.rld) top.rld();\r\n</SCRIPT>\r\n</HEAD>\r\n<BODY></BODY></HTML>";
    return page;
}

}  // namespace

void* operator new(std::size_t size) {
    if (g_counting)
        g_allocated += size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The test's operator new takes its memory from malloc, so free gives it back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

TEST(ChatLogFile, TheFileHoldsTheRewrittenPageInCrLfLines) {
    const char* fixtures = std::getenv("VARSEL_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string pages[] = {
        ReadFile(std::filesystem::path(fixtures) / "chat" / "chat_page.txt"),
        ChatPage(100 * 1024),  // more than the writer's buffer
        "<html><body>no script\rat all\n</body></html>\r\n",
        "<SCRIPT>\r",
        "",
    };
    const TempDir dir;
    const auto file = dir.path() / "logchat.htm";
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        std::string error;
        ASSERT_TRUE(SaveChatLog(file, page, kCap, &error)) << error;
        EXPECT_EQ(ReadFile(file), CrLfLines(chatref::RewriteChatLog(page, kCap)));
    }
    std::filesystem::create_directory(dir.path() / "taken");
    std::string error;
    EXPECT_FALSE(SaveChatLog(dir.path() / "taken", pages[1], kCap, &error));
    EXPECT_FALSE(error.empty());
}

// An 8 MB page is rewritten once; its lines go straight into the file, with no second copy.
TEST(ChatLogFile, ASaveMakesOneCopyOfThePage) {
    const std::string page = ChatPage(8u << 20);
    const TempDir dir;
    g_allocated = 0;
    g_counting = true;
    const bool saved = SaveChatLog(dir.path() / "logchat.htm", page, kCap);
    g_counting = false;
    ASSERT_TRUE(saved);
    EXPECT_LT(g_allocated.load(), page.size() * 3 / 2) << "bytes allocated for the save";
}
