// Chat phrases, the palette, the auto-repeat and the saved chat window with the real engine in
// the real main window against the emulator.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/ErrorLog.h"
#include "browser/Browser.h"
#include "chat/PhrasesPanel.h"
#include "common/Cp1251.h"
#include "common/Text.h"
#include "support/Files.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// The raw query of every chat send (ch.pl with color=) that reached the game, in order.
std::vector<std::string> ChatSends(const GameSim& sim) {
    // rfind with position 0 matches only at the very start, so requests such as "show=" for the
    // saved window are left out. The query is kept undecoded, because the pluses are what the
    // tests count.
    std::vector<std::string> out;
    for (const auto& r : sim.RequestsTo("/capitalcity/ch.pl"))
        if (Utf8(r["query"]).rfind("color=", 0) == 0)
            out.push_back(Utf8(r["query"]));
    return out;
}

// The texts `login` said in the room's chat as the game keeps them (UTF-8).
std::vector<std::string> ChatTexts(const GameSim& sim, const std::string& login) {
    std::vector<std::string> out;
    // Kept in a local so that the lines the loop refers to outlive the call that fetched them.
    const nlohmann::json world = sim.World();
    for (const auto& line : world["chat"])
        if (Utf8(line["login"]) == login)
            out.push_back(Utf8(line["text"]));
    return out;
}

// Takes off the blanks that the run of pluses turns into. A phrase that itself ended in blanks
// would lose those as well.
std::string WithoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// One logged-in shell per test. The steps build on each other: ClickRow opens the panel when
// needed, the click sends, and WaitForSends watches the emulator until the request is there.
struct ChatShell {
    ChatShell() {
        // ASSERT cannot be used in a constructor, so a failed login or a missing panel is recorded
        // but does not stop the test.
        EXPECT_TRUE(shell.LoginFromPanel("demo", "demo"));
        phrases = shell.Form().PanelHost()->findChild<PhrasesPanel*>("PanelFr");
        EXPECT_NE(phrases, nullptr);
    }
    void OpenPhrases() {
        // Clicks the toolbar label only while the panel is hidden, so that a panel already open
        // stays untouched.
        if (!phrases->isVisible())
            QTest::mouseClick(ToolbarLabel(shell.Form(), "XPLabel6"), Qt::LeftButton);
        ASSERT_TRUE(phrases->isVisible());
    }
    // A click on a row hides the panel, so it has to be opened again before every further click.
    void ClickRow(int row) {
        OpenPhrases();
        QTest::mouseClick(phrases->PhraseRowAt(row), Qt::LeftButton);
    }
    bool WaitForSends(std::size_t n) {
        // Waits for at least n, since an auto-repeat may already have sent more; gives up after 20
        // seconds.
        return WaitUntil([&] { return ChatSends(shell.sim).size() >= n; }, 20000);
    }
    // The phrase is escaped and the run is not: phrase "Hi" with 2 pluses ends in "text=Hi++".
    std::string Expected(const std::string& colour, const std::string& phrase, int pluses) const {
        return "color=" + colour + "&sys=&om=&lid=&text=" + text::PercentEncode(phrase) +
               std::string(std::size_t(pluses), '+');
    }

    // The panel pointer below is found inside this shell's window and is valid only as long as the
    // shell lives.
    LiveShell shell;
    PhrasesPanel* phrases = nullptr;
};

}  // namespace

TEST(ChatE2E, PhraseRowsSendTheirTextAsTyped) {
    ChatShell c;
    ConfigStore& config = c.shell.Ctx().config;
    const std::string typed = "Привет & # % = всем"_w;
    config.Write(cfg::Phrase(0), cp1251::Text::FromBytes(typed));
    config.Write(cfg::kChatColour, "Navy"_gt);
    // Clears the emulator after the settings are written, so the list compared below starts with
    // the first click.
    c.shell.sim.Reset();

    c.ClickRow(0);
    EXPECT_FALSE(c.phrases->isVisible());
    // Each send is awaited before the next click; otherwise the order at the emulator would not be
    // certain.
    ASSERT_TRUE(c.WaitForSends(1));
    c.ClickRow(0);
    ASSERT_TRUE(c.WaitForSends(2));
    // A different phrase does not restart the run: this third send carries three pluses.
    const std::string second = config.Read(cfg::Phrase(1)).bytes();
    c.ClickRow(1);
    ASSERT_TRUE(c.WaitForSends(3));
    EXPECT_EQ(ChatSends(c.shell.sim),
              (std::vector<std::string>{c.Expected("Navy", typed, 1), c.Expected("Navy", typed, 2),
                                        c.Expected("Navy", second, 3)}));

    // The game's chat holds the phrase as typed; the run arrives as trailing blanks.
    ASSERT_TRUE(WaitUntil([&] { return ChatTexts(c.shell.sim, "demo").size() >= 3; }, 5000));
    const auto texts = ChatTexts(c.shell.sim, "demo");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(WithoutTrailingBlanks(texts[0]), cp1251::ToUtf8(typed));
    // A bare plus in a query is decoded as a blank, so the first, second and third message end in
    // one, two and three of them.
    EXPECT_EQ(texts[0], cp1251::ToUtf8(typed) + " ");
    EXPECT_EQ(texts[1], cp1251::ToUtf8(typed) + "  ");
    EXPECT_EQ(texts[2], cp1251::ToUtf8(second) + "   ");
}

// A send the game refuses with an error status, or that no server takes, is one line of the
// error log each.
TEST(ChatE2E, AFailedSendIsLogged) {
    ChatShell c;
    const auto chatLines = [&] {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of log lines that report a chat
        // failure.
        for (const std::string& l : c.shell.Ctx().errorLog.Lines())
            n += l.find("Ошибка связи (чат): "_w) != std::string::npos;
        return n;
    };
    c.shell.sim.Fault("/capitalcity/ch.pl", 0, 500);
    c.ClickRow(0);
    // The log line appears only once the engine has reported the end of the request, so it is
    // waited for.
    ASSERT_TRUE(WaitUntil([&] { return chatLines() == 1; }, 15000));
    const std::string line = c.shell.Ctx().errorLog.Lines().back();
    EXPECT_NE(line.find(c.shell.sim.BaseUrl("capitalcity") + "ch.pl: HTTP 500"), std::string::npos)
        << line;
    c.shell.sim.ClearFaults();
    c.ClickRow(1);
    // The refused request is on the emulator's record too, which makes the answered one number 2.
    ASSERT_TRUE(c.WaitForSends(2));
    // Nothing signals that no line will come, so a late one is given a second to show up.
    QTest::qWait(1000);
    EXPECT_EQ(chatLines(), 1u);  // answered: nothing more
}

TEST(ChatE2E, ChocolateFromThePaletteIsStoredAndSent) {
    ChatShell c;
    c.OpenPhrases();
    // The editor opens on a right-click on a row; its swatch opens the palette.
    PhraseRow* row = c.phrases->PhraseRowAt(2);
    QTest::mouseMove(row, QPoint(5, 5));
    // The event carries the place twice, in the row's own coordinates and on the screen. It lives
    // on the stack, which sendEvent allows because it delivers at once and does not take
    // ownership.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &menu);
    ASSERT_TRUE(c.phrases->PhraseEditor()->isVisible());
    QTest::mouseClick(c.phrases->ColourSwatch(), Qt::LeftButton);
    ASSERT_TRUE(c.phrases->ColourPalette()->isVisible());
    QTest::mouseClick(c.phrases->PaletteButton(11), Qt::LeftButton);

    EXPECT_EQ(c.shell.Ctx().config.Read(cfg::kChatColour).bytes(), "Chocolate");
    // A second store reads the folder afresh, which shows that the choice reached the disk and not
    // just memory.
    ConfigStore stored;
    stored.LoadConfig(c.shell.Dir());
    EXPECT_EQ(stored.Read(cfg::kChatColour).bytes(), "Chocolate");
    const QColor chocolate(0x80, 0x40, 0x40);
    for (int k = 0; k < PhrasesPanel::kRows; ++k) {
        if (k == 2)
            continue;  // the row under the mouse shows the hover colour
        EXPECT_EQ(c.phrases->PhraseRowAt(k)->palette().color(QPalette::WindowText), chocolate) << k;
    }
    EXPECT_EQ(c.phrases->ColourSwatch()->Colour(), chocolate);

    QTest::mouseClick(c.phrases->CancelEditButton(), Qt::LeftButton);
    c.shell.sim.Reset();
    // Nothing has been sent in this shell before, so the run stands at one plus.
    c.ClickRow(4);
    ASSERT_TRUE(c.WaitForSends(1));
    EXPECT_EQ(ChatSends(c.shell.sim)[0],
              c.Expected("Chocolate", c.shell.Ctx().config.Read(cfg::Phrase(4)).bytes(), 1));
}

// A repeat minute shortened to 300 ms for the test; the program's minute is 60000 ms.
TEST(ChatE2E, AutoRepeatSendsTheLastPhraseAgain) {
    ChatShell c;
    // Has to come before the send below, which works out the timer's interval from it: 1 minute
    // then means a tick every 300 ms.
    c.phrases->SetMinuteForTests(300);
    c.phrases->ToggleRepeatPanel();
    ASSERT_TRUE(c.phrases->RepeatPanel()->isVisible());
    c.phrases->RepeatMinutesField()->setValue(1);
    QTest::mouseClick(c.phrases->SaveRepeatButton(), Qt::LeftButton);
    EXPECT_FALSE(c.phrases->RepeatPanel()->isVisible());
    EXPECT_EQ(c.shell.Ctx().config.Read(cfg::kRepeatMinutes).bytes(), "1");
    c.shell.sim.Reset();

    const std::string phrase = c.shell.Ctx().config.Read(cfg::Phrase(3)).bytes();
    c.ClickRow(3);
    // The click makes the first send and the timer the next two. More may have arrived by now, so
    // only the first three are compared.
    ASSERT_TRUE(c.WaitForSends(3));
    const auto sends = ChatSends(c.shell.sim);
    const std::string colour = c.shell.Ctx().config.Read(cfg::kChatColour).bytes();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sends[std::size_t(k)], c.Expected(colour, phrase, k + 1)) << k;

    // Minutes at 0: the next send is the last.
    c.phrases->RepeatMinutesField()->setValue(0);
    c.ClickRow(3);
    // The first second lets requests still under way arrive before the count is taken; the next
    // one is longer than three ticks of 300 ms, so a timer still running would show.
    QTest::qWait(1000);
    const std::size_t count = ChatSends(c.shell.sim).size();
    QTest::qWait(1000);
    EXPECT_EQ(ChatSends(c.shell.sim).size(), count);
}

TEST(ChatE2E, SaveChatWindowWritesTheChatAlone) {
    ChatShell c;
    c.shell.Ctx().config.Write(cfg::Phrase(0), "Жду всех в 12:00"_gt);
    c.ClickRow(0);
    ASSERT_TRUE(c.WaitForSends(1));
    // The chat view must have moved to the phrase's own address first, or the save could be asked
    // for while that page is still on its way.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return c.shell.Form()
                       .Browsers()
                       .Get(BrowserRole::Chat)
                       .LocationUrl()
                       .bytes()
                       .find("color=") != std::string::npos;
        },
        10000));
    QTest::qWait(500);  // the phrase's answer page completes before the save is asked for

    QAction* saveChatItem = Menu(c.shell.Form(), "N3")->findChild<QAction*>("N39");
    ASSERT_NE(saveChatItem, nullptr);
    saveChatItem->trigger();
    const auto file = c.shell.Dir() / "logchat.htm";
    // The save is finished by a later page load and not by the trigger, so the file is waited for.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(file); }, 20000));
    const auto shows = c.shell.sim.RequestsTo("/capitalcity/ch.pl");
    ASSERT_FALSE(shows.empty());
    // The save asks the game for the chat again with "show=", and that must be the last request
    // made.
    EXPECT_EQ(Utf8(shows.back()["query"]).rfind("show=", 0), 0u);
    EXPECT_NE(Utf8(shows.back()["query"]).find("&sys=0&om=1&lid=0"), std::string::npos);

    const std::string saved = ReadFile(file);
    const std::string cap = c.shell.sim.BaseUrl("capitalcity");
    EXPECT_EQ(saved.find("SCRIPT"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("function"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("top.rld"), std::string::npos) << saved;
    EXPECT_EQ(saved.find('\''), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"" + cap + "i/"), std::string::npos) << saved;
    // No relative image path may be left, since a file opened from disk has no server to resolve
    // it against.
    EXPECT_EQ(saved.find("\"i/"), std::string::npos) << saved;
    EXPECT_NE(saved.find("href=\"" + cap + "i/main.css\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<body bgcolor=#f2f0f0>"), std::string::npos) << saved;
    // Windows-1251: the messages of the room and ours.
    EXPECT_NE(saved.find("Всем привет!"_w), std::string::npos) << saved;
    EXPECT_NE(saved.find("Жду всех в 12:00"_w), std::string::npos) << cp1251::ToUtf8(saved);
    // Every line ends in CR LF.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    // Looks at the byte before each LF. The test for p > 0 keeps p - 1 from wrapping around when
    // the file starts with LF.
    for (std::size_t p = saved.find('\n'); p != std::string::npos; p = saved.find('\n', p + 1))
        EXPECT_TRUE(p > 0 && saved[p - 1] == '\r') << p;
}
