// The chat page reader on pages as the game's chat frame shows them in the legacy markup form.
#include "chat/ChatPageReader.h"
#include "common/Cp1251.h"

#include <gtest/gtest.h>

namespace {

// Feeds the chat reader small pages written here as UTF-8 and turned into Windows-1251 on the way
// in, as the reader works on those bytes; results are turned back for comparison. The reader has
// to find the am() calls, join their string pieces and split the text into one record per message.
// Pages with a marker missing must give no record at all. The room name comes from a reader of its
// own, tested last.
cp1251::Text Page(const std::string& utf8) {
    return cp1251::Text::FromBytes(cp1251::FromUtf8(utf8));
}

std::string U(const std::string& cp) {
    return cp1251::ToUtf8(cp);
}

// The page head defines a function am(s) of its own, which the reader must not take for a message
// call.
const char* kHead =
    "<HTML><HEAD><TITLE>Чат</TITLE></HEAD><BODY><SCRIPT language=JavaScript>\r\n"
    "function am(s) { document.getElementById('chat').innerHTML += s; }\r\n</SCRIPT>\r\n"
    "<DIV id=chat></DIV>\r\n<SCRIPT language=JavaScript>\r\n";

TEST(ChatPageReader, ReadsEveryMessageOfTheScriptCalls) {
    const std::string page =
        std::string(kHead) +
        "am('<font class=date>12:00</font> [Лесная Ведьма] <font color=\"'+'Green'+'\">Всем "
        "привет! it\\'s &lt;b&gt; &amp; ok</font><BR>'+\r\n"
        "'<font class=date>12:01</font> <IMG src=\"i/lock.gif\" width=9 height=9> [Тёмный Рыцарь] "
        "<font color=Maroon>private [DEMO] private [ Гоблин ] Кто на бой?</font><BR>');"
        "  top.rld&&top.rld();\r\n</SCRIPT></BODY></HTML>";
    // The login is in lower case while the message is addressed to "DEMO", which is what the last
    // check relies on.
    const auto lines = ReadChatPage(Page(page), cp1251::FromUtf8("demo"));
    // Both messages sit in one am() call, joined by a plus, and still have to come out as two
    // lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].time, "12:00");
    EXPECT_EQ(U(lines[0].sender), "Лесная Ведьма");
    EXPECT_EQ(lines[0].colour, "Green");
    // The script escape is undone as well as the markup: \' becomes an apostrophe, and &lt;b&gt;
    // becomes <b> as plain text.
    EXPECT_EQ(U(lines[0].text), "Всем привет! it's <b> & ok");
    EXPECT_FALSE(lines[0].isPrivate);
    EXPECT_FALSE(lines[0].toMe);
    EXPECT_EQ(U(lines[1].sender), "Тёмный Рыцарь");
    EXPECT_EQ(lines[1].colour, "Maroon");
    // "[ Гоблин ]" loses its inner blanks. The size is asserted because the checks below index
    // into the list.
    ASSERT_EQ(lines[1].addressees.size(), 2u);
    EXPECT_EQ(U(lines[1].addressees[0]), "DEMO");
    EXPECT_EQ(U(lines[1].addressees[1]), "Гоблин");
    EXPECT_TRUE(lines[1].isPrivate);
    EXPECT_TRUE(lines[1].toMe);  // the login's letter case aside
}

TEST(ChatPageReader, PrivacyAndAddresseeCases) {
    // The lock image alone makes a message private, without naming anyone. For toMe the message
    // must be private and name the login, so "to [bob]" is not enough and an empty login matches
    // nobody. Letter case is ignored for Cyrillic too, but "Бob" with its Cyrillic first letter is
    // not "bob".
    struct Case {
        const char* message;  // one am() string
        const char* login;
        bool isPrivate, toMe;
    } cases[] = {
        {"<font class=date>1:02</font> <img src=\"i/lock.gif\"> [Ann] <font color=Red>hi</font>",
         "bob", true, false},
        {"<font class=date>1:02</font> [Ann] <font color=Red>private [Бob] hi</font>", "bob", true,
         false},
        {"<font class=date>1:02</font> [Ann] <font color=Red>private [Лучник] hi</font>", "лУЧНИК",
         true, true},
        {"<font class=date>1:02</font> [Ann] <font color=Red>to [bob] hi</font>", "bob", false,
         false},
        {"<font class=date>1:02</font> [Ann] <font color=Red>private [bob] hi</font>", "", true,
         false},
    };
    for (const Case& c : cases) {
        const auto lines =
            ReadChatPage(Page(std::string("am('") + c.message + "');"), cp1251::FromUtf8(c.login));
        ASSERT_EQ(lines.size(), 1u) << c.message;
        EXPECT_EQ(lines[0].isPrivate, c.isPrivate) << c.message;
        EXPECT_EQ(lines[0].toMe, c.toMe) << c.message;
    }
}

// A call cut off anywhere, an empty sender, or a missing or broken time drops the message rather
// than giving a half-filled one. "gram(" must not pass for "am(", nor a call whose argument starts
// with a variable.
TEST(ChatPageReader, MissingMarkersGiveNoLine) {
    for (const char* page : {
             "",
             "<HTML><BODY>no chat</BODY></HTML>",
             "am(",
             "am('",
             "am('<font class=date>12:00",
             "am('<font class=date>12:00</font> Ann without brackets')",
             "am('<font class=date>12:00</font> [] empty sender')",
             "am('[Ann] <font color=red>no time</font>')",
             "am('<font class=date> <b</font> [Ann] broken time')",
             "gram('<font class=date>12:00</font> [Ann] x')",
             "am(s + '<font class=date>12:00</font> [Ann] x')",
         })
        EXPECT_TRUE(ReadChatPage(Page(page), "x").empty()) << page;
}

TEST(ChatPageReader, RoomOfTheOnlineFrame) {
    // The first bold text is the name; the plain text after it is ignored.
    EXPECT_EQ(U(ReadRoomName(Page("<HTML><BODY><B>Зал воинов 1</B><BR>\r\n<A>x</A> demo [5]"))),
              "Зал воинов 1");
    EXPECT_EQ(ReadRoomName(Page("<HTML><BODY>nothing bold")), "");
    // Without the closing tag there is no telling where the name ends, so the result is empty.
    EXPECT_EQ(ReadRoomName(Page("<b>open")), "");
}

}  // namespace
