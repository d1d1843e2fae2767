// The chat requests with their "+" run, the chat log rewrite against its literal version, and
// the file the log is written to.
#include "ReferenceChatLog.h"
#include "chat/ChatLog.h"
#include "chat/ChatRequests.h"
#include "common/Cp1251.h"
#include "support/Files.h"
#include "support/RandomPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>

#include <stdlib.h>

namespace {

// Checks the parts of the chat that need no window: the URL of a send with its growing run of
// pluses, the colour table, the repeat minutes, and the rewrite of a chat page for saving.
// ChatSendRun holds the only state that lasts from call to call, so its tests depend on the order
// of the sends. The rewrite is checked twice, against texts spelled out here and against the
// reference that works step by step, on fixed, random and very long pages. Line endings are a
// separate step after the rewrite and have their own test.
const std::string kBase = "http://sun.example/suncity/";
const std::string kCap = "http://cap.example/capitalcity/";

// The count must not be negative: the cast would turn -1 into a huge length and the string
// constructor would throw.
std::string Pluses(int n) {
    return std::string(std::size_t(n), '+');
}

}  // namespace

// The run belongs to the ChatSendRun object and not to the phrase, so one object has to live
// through the whole test. Send number n carries n pluses up to 101, and then the count starts
// over.
TEST(ChatSend, RunGrowsBySendAndStartsAgainAfter101) {
    ChatSendRun run;
    const std::string prefix = kBase + "ch.pl?color=Navy&sys=&om=&lid=&text=Hello";
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + "+");
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + "++");
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + "+++");
    // Three sends are done, so sends 4 to 100 bring the count to 100 without a reset.
    for (int n = 4; n <= 100; ++n)
        (void)run.Send(kBase, "Navy", "Hello");
    EXPECT_EQ(run.SendCount(), 100);
    // The reset comes after the URL is built: this send still carries 101 pluses, and only then do
    // the count and the run read as empty.
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + Pluses(101));
    EXPECT_EQ(run.SendCount(), 0);
    EXPECT_EQ(run.PlusRun(), "");
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + "+");
    // Every send of the next cycle again: 101 sends end in 1 … 101 pluses.
    for (int n = 2; n <= 101; ++n)
        EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + Pluses(n)) << n;
    EXPECT_EQ(run.Send(kBase, "Navy", "Hello"), prefix + "+");
}

// Text is escaped byte by byte in Windows-1251, so each Cyrillic letter gives one group: "Привет"
// becomes %CF%F0%E8%E2%E5%F2. A typed plus becomes %2B, which leaves the bare pluses at the end to
// the run alone. The colour is escaped too, otherwise "Red&text=evil" would add a second text
// field to the query.
TEST(ChatSend, TextAndColourArriveAsTyped) {
    // The url field holds only what follows "ch.pl?"; each case starts a fresh run, hence the
    // single plus at its end.
    struct Case {
        std::string colour, text, url;
    } cases[] = {
        {"Navy", "a & b # c % d = e",
         "color=Navy&sys=&om=&lid=&text=a%20%26%20b%20%23%20c%20%25%20d%20%3D%20e+"},
        {"Navy", "Привет"_w, "color=Navy&sys=&om=&lid=&text=%CF%F0%E8%E2%E5%F2+"},
        {"Navy", "1+1", "color=Navy&sys=&om=&lid=&text=1%2B1+"},
        {"Navy", "", "color=Navy&sys=&om=&lid=&text=+"},  // an empty phrase still carries the run
        {"", "x", "color=&sys=&om=&lid=&text=x+"},
        {"Red&text=evil", "x", "color=Red%26text%3Devil&sys=&om=&lid=&text=x+"},
        {"navy", "x", "color=navy&sys=&om=&lid=&text=x+"},  // unknown names are sent as they are
    };
    for (const auto& c : cases) {
        ChatSendRun run;
        EXPECT_EQ(run.Send(kBase, c.colour, c.text), kBase + "ch.pl?" + c.url)
            << cp1251::ToUtf8(c.text);
        // The run remembers the phrase as typed, not the escaped form, so that a repeat does not
        // escape it twice.
        EXPECT_EQ(run.LastPhrase(), c.text);
    }
    ChatSendRun run;
    // The base is put in front as it is, so an empty one leaves a relative address.
    EXPECT_EQ(run.Send("", "Navy", "x"), "ch.pl?color=Navy&sys=&om=&lid=&text=x+");
}

TEST(ChatSend, RepeatingTheLastPhraseSendsIt) {
    ChatSendRun run;
    (void)run.Send(kBase, "Navy", "first");
    // The phrase handed to Send is the one the run itself keeps, and Send must get the URL right
    // even so. Sending it again counts as a second send, hence two pluses.
    EXPECT_EQ(run.Send(kBase, "Navy", run.LastPhrase()),
              kBase + "ch.pl?color=Navy&sys=&om=&lid=&text=first++");
}

TEST(ChatColours, TableByExactName) {
    ASSERT_EQ(kChatColours.size(), 12u);
    EXPECT_STREQ(kChatColours[0].button, "Panel37");
    EXPECT_STREQ(kChatColours[11].button, "Panel48");
    EXPECT_EQ(ChatColourRgb("Chocolate"), (ChatRgb{0x80, 0x40, 0x40}));
    EXPECT_EQ(ChatColourRgb("Orange"), (ChatRgb{0xFF, 0x80, 0x40}));
    EXPECT_EQ(ChatColourRgb("Navy"), (ChatRgb{0x00, 0x00, 0x80}));
    // Black is all zeros, the same as a default ChatRgb, so a found black has to differ from a
    // name that is not found. The loop below tests the latter as false.
    EXPECT_EQ(ChatColourRgb("Black"), (ChatRgb{}));
    // The lookup forgives neither letter case nor a trailing blank, and "Red" is simply not in the
    // table.
    for (const char* other : {"navy", "", "Navy ", "Red"})
        EXPECT_FALSE(ChatColourRgb(other)) << other;
}

// Minutes are held to 0 through 59, so 60 and 75 both give 59 and -1 gives 0. At 0 the caption
// drops the number in brackets.
TEST(ChatRepeat, MinutesClampedAndShownInTheCaption) {
    EXPECT_EQ(ClampRepeatMinutes(75), 59);
    EXPECT_EQ(ClampRepeatMinutes(60), 59);
    EXPECT_EQ(ClampRepeatMinutes(59), 59);
    EXPECT_EQ(ClampRepeatMinutes(-1), 0);
    EXPECT_EQ(ClampRepeatMinutes(5), 5);
    EXPECT_EQ(RepeatCaption(0), "Автоматическое повторение фраз"_w);
    EXPECT_EQ(RepeatCaption(59), "Автоматическое повторение фраз (59)"_w);
    EXPECT_EQ(ChatShowUrl(kBase, "123"), kBase + "ch.pl?show=123&sys=0&om=1&lid=0");
}

TEST(ChatLogRewrite, Steps) {
    // The link always points at the capital's address passed to the rewrite, whatever page is
    // being saved.
    const std::string link =
        "<link rel=stylesheet type=\"text/css\" href=\"" + kCap + "i/main.css\">";
    const std::string body = "<body bgcolor=#f2f0f0>";
    // The label in what is printed when a case fails; saved is the exact text expected of both
    // implementations.
    struct Case {
        const char* what;
        std::string page, saved;
    } cases[] = {
        {"no script: unchanged", "<HTML><HEAD></HEAD><BODY>it's \"i/x\"+</BODY></HTML>",
         "<HTML><HEAD></HEAD><BODY>it's \"i/x\"+</BODY></HTML>"},
        {"script text up to <font goes",
         "<HTML><HEAD><SCRIPT>var a=1;<font>m</font></HEAD><BODY></BODY>",
         "<HTML><HEAD>" + link + "<font>m</font></HEAD>" + body + "</BODY>"},
        {"no <font: nothing cut", "<HEAD><SCRIPT>x</SCRIPT><BODY>",
         "<HEAD>" + link + "<SCRIPT>x</SCRIPT>" + body},
        {"<font before the script: nothing cut", "<font><HEAD><SCRIPT>x<BODY>",
         "<font><HEAD>" + link + "<SCRIPT>x" + body},
        {"no <HEAD>: link first; no <BODY>: body tag first", "<SCRIPT>x",
         body + link + "<SCRIPT>x"},
        {"quotes vanish", "<SCRIPT>it's 'me'", body + link + "<SCRIPT>its me"},
        {"joins", "<SCRIPT>a\"+b+\"c >+d >+++e", body + link + "<SCRIPT>abc >d >e"},
        {"joins cascade", "<SCRIPT>++\"\" \"\"++", body + link + "<SCRIPT> "},
        {"relative images", "<SCRIPT><IMG src=\"i/a.gif\"><IMG src=\"/i/b.gif\">\"i/",
         body + link + "<SCRIPT><IMG src=\"" + kCap + "i/a.gif\"><IMG src=\"/i/b.gif\">\"" + kCap +
             "i/"},
        {"a relative path that a deletion makes", "<SCRIPT>\"'i/a \"+\"i/b \"i'/c",
         body + link + "<SCRIPT>\"" + kCap + "i/a \"" + kCap + "i/b \"" + kCap + "i/c"},
        {"top.rld cut through its </SCRIPT>",
         "<SCRIPT>x<font>m</font>');\r\nif (top.rld) top.rld();\r\n</SCRIPT></HEAD>",
         body + link + "<font>m</font>);\r\n</HEAD>"},
        {"top.rld first in the text", "top.rld<HEAD><SCRIPT></SCRIPT>z<BODY>", "z" + body},
        {"top.rld without </SCRIPT> after it", "<SCRIPT></SCRIPT>if (top.rld)",
         body + link + "<SCRIPT></SCRIPT>if (top.rld)"},
    };
    // The reference is held to the same expected texts, because the random test further down
    // proves something only if the reference itself is right.
    for (const auto& c : cases) {
        EXPECT_EQ(RewriteChatLog(c.page, kCap), c.saved) << c.what;
        EXPECT_EQ(chatref::RewriteChatLog(c.page, kCap), c.saved) << c.what;
    }
}

// A chat page as the engine writes it out: the messages are script strings joined by "+".
TEST(ChatLogRewrite, ChatPageKeepsOnlyTheMessages) {
    // In script source a colour may be pieced together: "'+'Navy'+'" first loses its apostrophes
    // and then the joins "+ and +", which leaves color=Navy with no quotes. The quotes around
    // Olive touch no plus and stay.
    const std::string page =
        "  <HTML><HEAD><TITLE>Чат</TITLE>\r\n<SCRIPT>\r\nfunction add(s) { top.msg(s); }\r\n"
        "add('<font class=date>12:01</font> [<B>Алиса</B>] <font color=\"'+'Navy'+'\">Привет "
        "<IMG src=\"i/smile/1.gif\"> it\\'s</font><BR>'+\r\n'<font class=date>12:02</font> "
        "[<B>Боб</B>] <font color=\"Olive\">++</font><BR>');\r\nif (top.rld) top.rld();\r\n"
        "</SCRIPT>\r\n</HEAD>\r\n<BODY></BODY></HTML>\r\n"_w;
    const std::string saved = RewriteChatLog(page, kCap);
    EXPECT_EQ(saved, chatref::RewriteChatLog(page, kCap));
    // The message "++" stands right behind a ">", where pluses count as joins, so it is gone from
    // the saved text. In it\'s only the apostrophe is dropped and the backslash stays.
    EXPECT_EQ(saved, "  <HTML><HEAD><link rel=stylesheet type=\"text/css\" href=\"" + kCap +
                         "i/main.css\"><TITLE>Чат</TITLE>\r\n<font class=date>12:01</font> "
                         "[<B>Алиса</B>] <font color=Navy>Привет <IMG src=\""_w +
                         kCap +
                         "i/smile/1.gif\"> it\\s</font><BR>\r\n<font class=date>12:02</font> "
                         "[<B>Боб</B>] <font color=\"Olive\"></font><BR>);\r\n\r\n</HEAD>\r\n"
                         "<body bgcolor=#f2f0f0></BODY></HTML>\r\n"_w);
    EXPECT_EQ(saved.find("top."), std::string::npos);
    EXPECT_EQ(saved.find("SCRIPT"), std::string::npos);
    EXPECT_EQ(saved.find('\''), std::string::npos);
}

// The emulator's chat page as the engine writes it out (tests/fixtures/chat).
TEST(ChatLogRewrite, FixturePage) {
    const char* fixtures = std::getenv("VARSEL_FIXTURES");
    // Building a path from a null pointer is undefined, so the test has to stop here when the
    // variable is not set.
    ASSERT_NE(fixtures, nullptr);
    const std::string page = ReadFile(std::filesystem::path(fixtures) / "chat" / "chat_page.txt");
    // An empty page would satisfy the comparison and the searches for leftovers below without
    // testing anything.
    ASSERT_FALSE(page.empty());
    const std::string saved = RewriteChatLog(page, kCap);
    EXPECT_EQ(saved, chatref::RewriteChatLog(page, kCap));
    EXPECT_EQ(saved.find("SCRIPT"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("top.rld"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Тёмный Рыцарь] <font color=\"Maroon\">Кто на бой?</font>"_w),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<font color=Green>"), std::string::npos) << saved;
}

// Pages made of the markers' pieces in random order, against the literal steps.
TEST(ChatLogRewrite, SameAsTheLiteralSteps) {
    const std::vector<std::string> pieces = {
        "<SCRIPT", "<font", "<HEAD>",  "<BODY>",    "'", "+",    "\"", ">", "i/",   "\"i/", ">+",
        "+\"",     "\"+",   "top.rld", "</SCRIPT>", "x", "\r\n", "<",  "i", "if (", "Ж"_w};
    // The seed is fixed, so a failing page turns up again in the same round on the next run.
    std::mt19937 gen(12);
    for (int round = 0; round < 4000; ++round) {
        // Gives 0 to 39 pieces, so the empty page is among those tried.
        const int n = int(gen() % 40);
        const std::string page = RandomPage(gen, pieces, n);
        // Stops at the first difference and prints that page instead of reporting thousands.
        ASSERT_EQ(RewriteChatLog(page, kCap), chatref::RewriteChatLog(page, kCap)) << page;
    }
}

// Each repeat over megabytes of its pattern stays one pass (a rewrite by repeated search and
// delete would take minutes here).
TEST(ChatLogRewrite, LongRunsOfEveryPattern) {
    // About a million of each mark, which makes a page of some 7.75 MB.
    const std::size_t n = 1 << 20;
    auto times = [](std::size_t k, const std::string& piece) {
        std::string s;
        s.reserve(k * piece.size());
        for (std::size_t i = 0; i < k; ++i)
            s += piece;
        return s;
    };
    // The runs are laid so that each deletion uncovers the next: in +++""" taking out the middle
    // pair +" brings another pair together, down to nothing. The pluses after the ">" run all go
    // while the ">" stay, and the three x mark that nothing else was eaten.
    const std::string page = "<SCRIPT" + times(n, "'") + "x" + times(n, ">") + times(n, "+") + "x" +
                             times(n, "+") + times(n, "\"") + "x" + times(n, "\"") + times(n, "+") +
                             "x" + times(n / 4, "\"i/");
    EXPECT_EQ(RewriteChatLog(page, kCap),
              "<body bgcolor=#f2f0f0><link rel=stylesheet type=\"text/css\" href=\"" + kCap +
                  "i/main.css\"><SCRIPTx" + times(n, ">") + "xxx" +
                  times(n / 4, "\"" + kCap + "i/"));
}

// LF, CR and CR LF each count as one line end, so "\r\n" is not doubled. A last line without an
// end gets one, while empty text stays empty and gains no line.
TEST(ChatLogFile, LinesEndInCrLf) {
    struct Case {
        std::string text, file;
    } cases[] = {
        {"", ""},           {"a", "a\r\n"},
        {"a\r\n", "a\r\n"}, {"a\nb\rc\r\n\r\nd", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"\n", "\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrLfLines(c.text), c.file) << c.text;
}
