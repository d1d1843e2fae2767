// The phrase panel, its editor, palette and auto-repeat, and the chat log save, on a shell
// context of fakes.
#include "app/ConfigStore.h"
#include "app/ErrorLog.h"
#include "app/StartupSnapshot.h"
#include "chat/ChatLog.h"
#include "chat/ChatLogSaver.h"
#include "chat/PhrasesPanel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "support/Files.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <filesystem>

namespace {

// Drives the phrase panel and the log saver with real widgets but a fake chat view, which records
// each address asked for and lets the test decide when a page or request ends. Clicks and typing
// go through the widgets, and what follows is read from three places: the recorded addresses, the
// settings in memory and the settings file on disk. The run of pluses and the repeat timer live in
// the panel, so within a test the order of the sends matters. Timers are shortened, and a test
// that expects silence waits for several ticks.
std::vector<std::string> Navigations(const FakeBrowser& b) {
    return b.Urls(FakeBrowser::Kind::Navigate);
}

QColor TextColour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

// StartValues runs before the window is shown. The phrases are not loaded at that point, only when
// the panel is opened or LoadPhrases is called, so a test that skips both sends an empty colour.
struct PhrasesFixture : ShellFixture {
    PhrasesFixture() {
        ShowCity("capitalcity");
        panel = new PhrasesPanel(&host, *ctx, Fake(BrowserRole::Chat));
        panel->StartValues();
        host.show();
        // Mouse moves and visibility checks need a window that is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // A send of `text` as the emulator's capital gets it.
    std::string Sent(const std::string& colour, const std::string& text, int pluses) const {
        // Spelled out from the pieces and not taken from the program, so that a change in the
        // request is noticed.
        return "http://127.0.0.1:1/capitalcity/ch.pl?color=" + colour +
               "&sys=&om=&lid=&text=" + text::PercentEncode(text) +
               std::string(std::size_t(pluses), '+');
    }
    void Hover(QWidget* w) { QTest::mouseMove(w, QPoint(5, 5)); }
    // Goes through the panel's own opening, which also reloads the rows from the settings.
    void Open() {
        panel->OpenPhrasesPanel();
        ASSERT_TRUE(panel->isVisible());
    }
    // Reads the file with a store of its own, so a value that was changed only in memory is not
    // found.
    std::string Stored(std::size_t line) {
        ConfigStore file;
        file.LoadConfig(Dir());
        return file.Read(line).bytes();
    }

    PhrasesPanel* panel;
};

}  // namespace

TEST(PhrasesPanel, ClickSendsThePhraseWithAGrowingRun) {
    PhrasesFixture f;
    EXPECT_TRUE(f.panel->isHidden());
    f.Open();
    for (int k = 0; k < PhrasesPanel::kRows; ++k)
        EXPECT_EQ(FromQString(f.panel->PhraseRowAt(k)->text()),
                  f.config.Read(48 + std::size_t(k)).bytes());
    EXPECT_EQ(f.panel->ChatColour(), "Black");
    // Palette and editor are opened only to see that the click on a row closes them as well.
    f.panel->OpenColourPalette();
    f.panel->OpenPhraseEditor();
    QTest::mouseClick(f.panel->PhraseRowAt(0), Qt::LeftButton);
    // The click hides the phrase panel, the editor and the palette, then sends.
    EXPECT_TRUE(f.panel->isHidden());
    EXPECT_TRUE(f.panel->PhraseEditor()->isHidden());
    EXPECT_TRUE(f.panel->ColourPalette()->isHidden());
    f.Open();
    QTest::mouseClick(f.panel->PhraseRowAt(0), Qt::LeftButton);
    f.Open();
    QTest::mouseClick(f.panel->PhraseRowAt(9), Qt::LeftButton);
    // Two sends of one phrase and one of another give runs of 1, 2 and 3: the run does not care
    // which phrase it is.
    EXPECT_EQ(Navigations(f.chatView),
              (std::vector<std::string>{f.Sent("Black", f.config.Read(48).bytes(), 1),
                                        f.Sent("Black", f.config.Read(48).bytes(), 2),
                                        f.Sent("Black", f.config.Read(57).bytes(), 3)}));
    EXPECT_EQ(f.panel->LastPhrase(), f.config.Read(57).bytes());
    // The send armed the repeat with 0 minutes: enabled, and no tick comes.
    EXPECT_TRUE(f.panel->RepeatTimerOfPhrases().Enabled());
    // An interval of 0 means the timer stays enabled but does not run, which is why Enabled and
    // Running are checked apart.
    EXPECT_EQ(f.panel->RepeatTimerOfPhrases().Interval(), 0);
    EXPECT_FALSE(f.panel->RepeatTimerOfPhrases().Running());
}

// The panel is dragged by its body; a press on a row or a colour button is that control's own.
TEST(PhrasesPanel, DraggedByItsBodyOnly) {
    PhrasesFixture f;
    f.Open();
    // A known starting place, so that the end of each drag can be worked out.
    f.panel->move(10, 10);
    auto drag = [](QWidget* w, QPoint from) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // Built by hand to carry the held button: a move is caused by no button, hence NoButton,
        // while the left one is listed as down. Without that the widget could not tell a drag from
        // a plain move.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 20)),
                         QPointF(w->mapToGlobal(from + QPoint(30, 20))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(30, 20));
    };
    drag(f.panel->PhraseRowAt(1), QPoint(5, 5));
    // The press belongs to the row, so the panel must not have moved at all.
    EXPECT_EQ(f.panel->pos(), QPoint(10, 10));
    f.panel->OpenColourPalette();
    f.panel->ColourPalette()->move(300, 10);
    drag(f.panel->PaletteButton(0), QPoint(5, 5));
    EXPECT_EQ(f.panel->ColourPalette()->pos(), QPoint(300, 10));
    // The point lies on the panel's bare body. A drag by (30, 20) takes it from (10, 10) to (40,
    // 30).
    drag(f.panel, QPoint(240, 205));
    EXPECT_EQ(f.panel->pos(), QPoint(40, 30));
}

TEST(PhrasesPanel, CloseButtonHidesWithoutReloading) {
    PhrasesFixture f;
    f.Open();
    // Changes the setting behind the panel's back, to see at which moment the rows are read again.
    f.config.Write(48, "changed elsewhere"_gt);
    QTest::mouseClick(f.panel->ClosePhrasesButton(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->isHidden());
    // Closing leaves the old text in the row; it is the next opening that picks up the new one.
    EXPECT_NE(FromQString(f.panel->PhraseRowAt(0)->text()), "changed elsewhere");
    f.Open();
    EXPECT_EQ(FromQString(f.panel->PhraseRowAt(0)->text()), "changed elsewhere");
}

TEST(PhrasesPanel, HoverColoursAndPicksTheRow) {
    PhrasesFixture f;
    f.Open();
    f.Hover(f.panel->PhraseRowAt(3));
    EXPECT_EQ(TextColour(f.panel->PhraseRowAt(3)), QColor(0x80, 0x00, 0xFF));
    EXPECT_EQ(f.panel->PhraseRowAt(3)->toolTip(), f.panel->PhraseRowAt(3)->text());
    EXPECT_EQ(FromQString(f.panel->PhraseEdit()->text()), f.config.Read(51).bytes());
    EXPECT_EQ(f.panel->PhraseEdit()->toolTip(), f.panel->PhraseEdit()->text());
    EXPECT_EQ(f.panel->EditLine(), 51u);
    f.Hover(f.panel->PhraseRowAt(4));
    // Leaving a row gives it back the chosen chat colour, here black.
    EXPECT_EQ(TextColour(f.panel->PhraseRowAt(3)), QColor(0, 0, 0));
    EXPECT_EQ(f.panel->EditLine(), 52u);
}

// Hovering the third row, right-clicking it, hovering the seventh and finishing stores into the
// third row's line; afterwards hovering picks rows again. Enter and "X" end the editor too.
TEST(PhrasesPanel, EditorKeepsTheLineOfTheRightClick) {
    PhrasesFixture f;
    f.Open();
    f.Hover(f.panel->PhraseRowAt(2));
    QTest::mouseClick(f.panel->PhraseRowAt(2), Qt::RightButton);
    // This event is what opens the editor; further down it is sent without any mouse click and
    // works the same.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           f.panel->PhraseRowAt(2)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.panel->PhraseRowAt(2), &menu);
    EXPECT_TRUE(f.panel->PhraseEditor()->isVisible());
    // While the editor is open hovering must not pick rows, or passing over another row on the way
    // to the button would redirect the edit.
    EXPECT_FALSE(f.panel->HoverPick());
    f.Hover(f.panel->PhraseRowAt(6));
    EXPECT_EQ(f.panel->EditLine(), 50u);
    f.panel->PhraseEdit()->setText(QStringLiteral("Новая фраза"));
    // setText leaves the cursor at the end, so the typed characters follow the text. They include
    // & and %, which must be stored unescaped.
    QTest::keyClicks(f.panel->PhraseEdit(), QStringLiteral(" & 100%"));
    QTest::mouseClick(f.panel->FinishEditButton(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->PhraseEditor()->isHidden());
    EXPECT_EQ(f.config.Read(50).bytes(), "Новая фраза & 100%"_w);
    EXPECT_EQ(f.config.Read(54).bytes(), DefaultConfigLines()[54]);
    EXPECT_EQ(f.Stored(50), "Новая фраза & 100%"_w);
    EXPECT_EQ(f.panel->PhraseRowAt(2)->text(), QStringLiteral("Новая фраза & 100%"));
    EXPECT_TRUE(f.panel->HoverPick());
    f.Hover(f.panel->PhraseRowAt(5));
    EXPECT_EQ(f.panel->EditLine(), 53u);

    // Enter in the field finishes the same way, and goes no further.
    QApplication::sendEvent(f.panel->PhraseRowAt(5), &menu);
    f.panel->PhraseEdit()->setText(QStringLiteral("по Enter"));
    QTest::keyClick(f.panel->PhraseEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.panel->PhraseEditor()->isHidden());
    EXPECT_EQ(f.Stored(53), "по Enter"_w);
    EXPECT_TRUE(f.panel->HoverPick());

    // "X" leaves the line alone.
    f.Hover(f.panel->PhraseRowAt(1));
    QApplication::sendEvent(f.panel->PhraseRowAt(1), &menu);
    f.panel->OpenColourPalette();
    f.panel->PhraseEdit()->setText(QStringLiteral("забыть"));
    QTest::mouseClick(f.panel->CancelEditButton(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->PhraseEditor()->isHidden());
    EXPECT_TRUE(f.panel->ColourPalette()->isHidden());
    EXPECT_EQ(f.config.Read(49).bytes(), DefaultConfigLines()[49]);
    EXPECT_TRUE(f.panel->HoverPick());
}

TEST(PhrasesPanel, PaletteChoosesTheColour) {
    PhrasesFixture f;
    f.Open();
    // The twelve buttons in the table's order, four to a row, 17 × 17.
    for (int k = 0; k < 12; ++k) {
        ColourSquare* b = f.panel->PaletteButton(k);
        // The objects carry the names from the colour table, so button k and table entry k must
        // stay in step.
        EXPECT_EQ(b->objectName(), QString::fromLatin1(kChatColours[std::size_t(k)].button));
        EXPECT_EQ(b->size(), QSize(17, 17));
        // k - k % 4 is the first button of the same row: for k = 6 that is 4. The others lie to
        // its right, and the first is compared with itself, which gives false on both sides.
        EXPECT_EQ(b->x() > f.panel->PaletteButton(k - k % 4)->x(), k % 4 != 0);
    }
    QTest::mouseClick(f.panel->ColourSwatch(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->ColourPalette()->isVisible());
    QTest::mouseClick(f.panel->PaletteButton(11), Qt::LeftButton);
    EXPECT_TRUE(f.panel->ColourPalette()->isHidden());
    EXPECT_EQ(f.config.Read(58).bytes(), "Chocolate");
    // The choice goes to disk at once, without a further save.
    EXPECT_EQ(f.Stored(58), "Chocolate");
    const QColor chocolate(0x80, 0x40, 0x40);
    EXPECT_EQ(f.panel->PhraseColour(), chocolate);
    EXPECT_EQ(f.panel->ColourSwatch()->Colour(), chocolate);
    // Every row takes the new colour, as no row is under the mouse here.
    for (int k = 0; k < PhrasesPanel::kRows; ++k)
        EXPECT_EQ(TextColour(f.panel->PhraseRowAt(k)), chocolate);
    f.panel->SendPhrase("x");
    EXPECT_EQ(Navigations(f.chatView).back(), f.Sent("Chocolate", "x", 1));

    // A name outside the table is still sent, and the rows keep their colour.
    f.config.Write(58, "navy"_gt);
    // "navy" is not in the table, which knows only "Navy", so there is no colour to paint with and
    // the former one stays.
    f.panel->LoadPhrases();
    EXPECT_EQ(f.panel->PhraseColour(), chocolate);
    f.panel->SendPhrase("x");
    // The name goes out as written, and a change of colour does not restart the run.
    EXPECT_EQ(Navigations(f.chatView).back(), f.Sent("navy", "x", 2));
}

TEST(PhrasesPanel, MinutesTypedAreClampedAndShown) {
    PhrasesFixture f;
    QSpinBox* spin = f.panel->RepeatMinutesField();
    f.panel->ToggleRepeatPanel();
    ASSERT_TRUE(f.panel->RepeatPanel()->isVisible());
    // Selected first so that the typed digits replace the old value instead of joining it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("75"));
    // The field itself corrects 75 to 59 while typing, so the number shown and the one stored
    // cannot differ.
    EXPECT_EQ(spin->value(), 59);
    EXPECT_EQ(spin->text(), QStringLiteral("59"));
    EXPECT_EQ(f.panel->RepeatLabel()->text(),
              QStringLiteral("Автоматическое повторение фраз (59)"));
    spin->setValue(0);
    EXPECT_EQ(f.panel->RepeatLabel()->text(), QStringLiteral("Автоматическое повторение фраз"));
    spin->setValue(7);
    QTest::mouseClick(f.panel->SaveRepeatButton(), Qt::LeftButton);
    EXPECT_EQ(f.Stored(73), "7");
    EXPECT_TRUE(f.panel->RepeatPanel()->isHidden());
    // Saving closes the box but leaves the repeat enabled.
    EXPECT_TRUE(f.panel->RepeatTimerOfPhrases().Enabled());
}

TEST(PhrasesPanel, StartUpRestoresTheMinutes) {
    // Holds the stored text, the minutes it should give and the caption; 75 in the file is clamped
    // just like a typed 75.
    struct Case {
        std::string line;
        int minutes;
        const char* caption;
    } cases[] = {{"5", 5, "Автоматическое повторение фраз (5)"},
                 {"75", 59, "Автоматическое повторение фраз (59)"},
                 {"0", 0, "Автоматическое повторение фраз"}};
    for (const auto& c : cases) {
        PhrasesFixture f;
        // Written before the snapshot is taken, because the restore gets its values from the
        // snapshot.
        f.config.Write(73, cp1251::Text::FromBytes(c.line));
        f.panel->RestoreRepeatMinutes(StartupSnapshot::Read(f.config));
        EXPECT_EQ(f.panel->RepeatMinutesField()->value(), c.minutes);
        EXPECT_EQ(f.panel->RepeatLabel()->text(), QString::fromUtf8(c.caption));
    }
    // Minutes that are no number end the restore there: the box stays as it was.
    PhrasesFixture f;
    // A value other than the default 0, so that an unwanted reset to 0 would be seen.
    f.panel->RepeatMinutesField()->setValue(3);
    f.config.Write(73, "пять"_gt);
    f.panel->RestoreRepeatMinutes(StartupSnapshot::Read(f.config));
    EXPECT_EQ(f.panel->RepeatMinutesField()->value(), 3);
}

// Before any send the repeat ticks every 2000 ms and sends the still empty last phrase; a
// send sets the minutes as the interval; with 0 minutes ticks send nothing.
TEST(PhrasesPanel, RepeatSendsTheLastPhrase) {
    PhrasesFixture f;
    // With a minute of 20 ms, 2 minutes come to an interval of 40 ms.
    f.panel->SetMinuteForTests(20);
    EXPECT_FALSE(f.panel->RepeatTimerOfPhrases().Enabled());
    EXPECT_EQ(f.panel->RepeatTimerOfPhrases().Interval(), 2000);
    // Stands in for a tick. The minutes are still 0, so nothing may be sent.
    f.panel->RepeatLastPhrase();
    EXPECT_TRUE(f.chatView.Requests().empty());
    f.panel->RepeatMinutesField()->setValue(2);
    f.panel->ToggleRepeatPanel();
    EXPECT_TRUE(f.panel->RepeatTimerOfPhrases().Running());
    // Setting the minutes does not touch the interval; only a send does, so the first tick still
    // comes after 2000 ms.
    EXPECT_EQ(f.panel->RepeatTimerOfPhrases().Interval(), 2000);
    f.panel->RepeatLastPhrase();
    // No LoadPhrases yet: the colour is still empty.
    EXPECT_EQ(Navigations(f.chatView), std::vector<std::string>{f.Sent("", "", 1)});
    // The send of the empty phrase has set the interval: 2 × 20 ms.
    EXPECT_EQ(f.panel->RepeatTimerOfPhrases().Interval(), 40);
    f.panel->SendPhrase("again");
    // Address 0 is the empty phrase and 1 the direct send, so 2 and 3 come from the timer. The
    // macro keeps the event loop running, without which no timer would fire.
    QTRY_VERIFY_WITH_TIMEOUT(Navigations(f.chatView).size() >= 4, 5000);
    EXPECT_EQ(Navigations(f.chatView)[2], f.Sent("", "again", 3));
    EXPECT_EQ(Navigations(f.chatView)[3], f.Sent("", "again", 4));
    // Minutes to 0: the next send stops the ticks, a tick that still comes sends nothing.
    f.panel->RepeatMinutesField()->setValue(0);
    f.panel->SendPhrase("last");
    EXPECT_FALSE(f.panel->RepeatTimerOfPhrases().Running());
    // Taken before the extra tick below, which must not add to it.
    const auto count = Navigations(f.chatView).size();
    f.panel->RepeatLastPhrase();
    // Longer than two of the former 40 ms ticks, so a timer left running would be noticed.
    QTest::qWait(100);
    EXPECT_EQ(Navigations(f.chatView).size(), count);
}

// A send that fails is one line of the error log, naming the script but not the message; an
// answered or overtaken one logs nothing.
TEST(PhrasesPanel, AFailedSendIsLogged) {
    PhrasesFixture f;
    f.panel->SendPhrase("секрет"_w);
    f.panel->SendPhrase("второй"_w);
    f.panel->SendPhrase("третий"_w);
    // The fake view holds all three requests open; the calls below end them in the order they were
    // sent, as failed, overtaken and answered.
    ASSERT_EQ(f.chatView.Unreported(), 3u);
    f.chatView.EndOldest({RequestReport::End::Failed, "net::ERR_CONNECTION_REFUSED"_gt});
    f.chatView.EndOldest({RequestReport::End::Dropped, {}});
    f.chatView.EndOldest();
    const auto& lines = f.errorLog->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Ошибка связи (чат): http://127.0.0.1:1/capitalcity/ch.pl: "
                            "net::ERR_CONNECTION_REFUSED"_w),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("секрет"_w), std::string::npos);
    // No percent sign means that no escaped query got into the log, so the message cannot be read
    // from there in that form either.
    EXPECT_EQ(lines[0].find("%"), std::string::npos);
}

// demo's repeat never goes out as another character: that login stops it and forgets the
// phrase; demo logging in again (any letter case) leaves it running.
TEST(PhrasesPanel, AnotherCharacterStopsTheRepeat) {
    PhrasesFixture f;
    f.panel->SetMinuteForTests(20);
    // Minutes must be above 0 here, since with 0 the repeat does not count as running.
    f.panel->RepeatMinutesField()->setValue(2);
    int changes = 0;
    QObject::connect(f.panel, &PhrasesPanel::RepeatChanged, [&] { ++changes; });
    // Tells the panel whose phrases follow; the later logins are compared with this name.
    f.panel->CharacterLoggedIn("demo");
    f.panel->SendPhrase("hi");
    EXPECT_TRUE(f.panel->RepeatRunning());
    EXPECT_GT(changes, 0);
    f.panel->CharacterLoggedIn("Demo");
    EXPECT_TRUE(f.panel->RepeatRunning());
    // A second address can only come from the timer, so the repeat really goes on after the login
    // and is not just reported as running.
    QTRY_VERIFY_WITH_TIMEOUT(Navigations(f.chatView).size() >= 2, 5000);

    changes = 0;
    // The stop must also empty the last phrase, or a tick or a later repeat would say demo's words
    // as Strelok.
    f.panel->CharacterLoggedIn("Strelok");
    EXPECT_FALSE(f.panel->RepeatRunning());
    EXPECT_FALSE(f.panel->RepeatTimerOfPhrases().Enabled());
    EXPECT_EQ(f.panel->LastPhrase(), "");
    // One login gives one signal, although the timer and the phrase both change.
    EXPECT_EQ(changes, 1);
    const std::size_t sent = Navigations(f.chatView).size();
    // More than three ticks of 40 ms.
    QTest::qWait(150);
    EXPECT_EQ(Navigations(f.chatView).size(), sent);

    // Strelok's own send runs a repeat of Strelok's.
    f.panel->SendPhrase("mine");
    EXPECT_TRUE(f.panel->RepeatRunning());
    f.panel->CharacterLoggedIn("strelok");
    EXPECT_TRUE(f.panel->RepeatRunning());
    // Minutes at 0: nothing repeats, whatever the timer.
    f.panel->RepeatMinutesField()->setValue(0);
    // The answer depends on the minutes as well as on the timer, which is still enabled from the
    // send.
    EXPECT_FALSE(f.panel->RepeatRunning());
}

TEST(PhrasesPanel, CaptionsAreAccessibleNames) {
    PhrasesFixture f;
    f.Open();
    // The interface returned belongs to Qt and must not be deleted. An object without one gives an
    // empty name, which then fails the comparison.
    auto name = [](QObject* o) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
        return a ? a->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(f.panel->findChild<QGroupBox*>("PhrasesBox")), QStringLiteral("Фразы:"));
    EXPECT_EQ(name(f.panel->PhraseEditor()->findChild<QGroupBox*>("PhraseEditorBox")),
              QStringLiteral("Редактор фраз:"));
    EXPECT_EQ(name(f.panel->RepeatPanel()->findChild<QGroupBox*>("RepeatBox")),
              QStringLiteral("Автомат. повторение фраз:"));
    EXPECT_EQ(name(f.panel->FinishEditButton()), QStringLiteral("Готово"));
    EXPECT_EQ(name(f.panel->ClosePhrasesButton()), QStringLiteral("X"));
    EXPECT_EQ(name(f.panel->RepeatLabel()), QStringLiteral("Автоматическое повторение фраз"));
    // A row has no fixed name: a screen reader gets the phrase it currently shows.
    EXPECT_EQ(name(f.panel->PhraseRowAt(0)), f.panel->PhraseRowAt(0)->text());
    EXPECT_EQ(f.panel->PhraseRowAt(0)->size(), QSize(239, 17));
    EXPECT_EQ(f.panel->ColourSwatch()->size(), QSize(7, 7));
    // The limits of the field match the clamp for stored minutes, 0 to 59.
    EXPECT_EQ(f.panel->RepeatMinutesField()->minimum(), 0);
    EXPECT_EQ(f.panel->RepeatMinutesField()->maximum(), 59);
}

namespace {

// The saver gets the login through a function and asks for it when it needs it, so a test can log
// in simply by setting the field after the saver exists.
struct ChatLogFixture : ShellFixture {
    ChatLogFixture() {
        // A city other than the capital, so that the tests can tell the address the chat is asked
        // from and the one the images are given.
        ShowCity("suncity");
        saver = new ChatLogSaver(
            *ctx, Fake(BrowserRole::Chat), [this] { return login; }, &host);
    }
    std::filesystem::path File() const { return Dir() / "logchat.htm"; }
    // Empty stands for nobody logged in.
    std::string login;
    ChatLogSaver* saver;
};

// Has what the rewrite must deal with: a script function, an escaped apostrophe, two joined
// strings, a relative image and the closing top.rld call.
const char* kChatPage =
    "<html><head><script>function am(s) {}</script></head><body>"
    "<script>am('<font class=date>12:00</font> <img src=\"i/lock.gif\"> [Ann] "
    "<font color=\"Navy\">it\\'s ok</font><BR>'+'<font>Bye</font>');"
    "  top.rld&&top.rld();</script></body></html>";

}  // namespace

TEST(ChatLogSaver, SavesTheNextChatPageOnceALoginIsKnown) {
    ChatLogFixture f;
    f.saver->SaveChatWindow();
    ASSERT_EQ(Navigations(f.chatView).size(), 1u);
    const std::string url = Navigations(f.chatView)[0];
    // The chat is asked for in the city being shown, while the image and style addresses below
    // point to the capital.
    EXPECT_EQ(url.rfind("http://127.0.0.1:1/suncity/ch.pl?show=", 0), 0u) << url;
    EXPECT_NE(url.find("&sys=0&om=1&lid=0"), std::string::npos);
    // No login yet: the request waits for a later page.
    f.chatView.CompleteDocument(kChatPage);
    EXPECT_FALSE(std::filesystem::exists(f.File()));
    // The page was passed over, but the request stays, so the user need not ask again after the
    // login.
    EXPECT_TRUE(f.saver->ChatSaveRequested());
    f.login = "Ann";
    f.chatView.CompleteDocument(kChatPage);
    // The request is used up by the page that was saved.
    EXPECT_FALSE(f.saver->ChatSaveRequested());
    const std::string saved = ReadFile(f.File());
    EXPECT_EQ(saved.find("function"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("top.rld"), std::string::npos) << saved;
    EXPECT_EQ(saved.find('\''), std::string::npos) << saved;
    EXPECT_NE(saved.find("src=\"http://127.0.0.1:1/capitalcity/i/lock.gif\""), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("href=\"http://127.0.0.1:1/capitalcity/i/main.css\""), std::string::npos);
    EXPECT_NE(saved.find("<body bgcolor=#f2f0f0>"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    // Further pages are not saved until asked again; a second save replaces the file.
    f.chatView.CompleteDocument("<html><body>other</body></html>");
    // This page came without a request, so the file must still hold the former text.
    EXPECT_EQ(ReadFile(f.File()), saved);
    f.saver->SaveChatWindow();
    f.chatView.CompleteDocument("<html><body>second</body></html>");
    // Without "<SCRIPT" the page text is written as it is.
    std::string page;
    EXPECT_EQ(ReadFile(f.File()), DocumentText(f.chatView, page));
    // The text buffer was filled by the call above; finding the word in it shows that the
    // comparison was not between two empty texts.
    EXPECT_NE(page.find("second"), std::string::npos);
}

// Private conversations: a new logchat.htm is the owner's alone, whatever the umask lets others
// read; a file that is there keeps its rights.
TEST(ChatLogSaver, ANewFileIsOwnerOnlyAnOldOneKeepsItsRights) {
    ChatLogFixture f;
    f.login = "Ann";
    // The mask belongs to the whole process, so the old one is kept and put back before the
    // checks. With 022 a file created the usual way would be 0644, and the test wants 0600.
    const mode_t mask = ::umask(022);
    f.saver->SaveChatWindow();
    f.chatView.CompleteDocument(kChatPage);
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // Masking with perms::all leaves the nine read, write and execute bits and drops special ones
    // such as the sticky bit.
    EXPECT_EQ(std::filesystem::status(f.File()).permissions() & std::filesystem::perms::all,
              ownerOnly);
    // 0640: differs both from the owner-only rights of a new file and from the mask's 0644, so
    // whatever replaced the rights would show.
    const auto shared = ownerOnly | std::filesystem::perms::group_read;
    std::filesystem::permissions(f.File(), shared);
    f.saver->SaveChatWindow();
    f.chatView.CompleteDocument(kChatPage);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(f.File()).permissions() & std::filesystem::perms::all,
              shared);
    EXPECT_TRUE(f.errorLog->Lines().empty());
}

TEST(ChatLogSaver, AFailedSaveIsLogged) {
    ChatLogFixture f;
    f.login = "Ann";
    // A directory standing in the file's place makes the write fail whatever rights the test runs
    // with.
    std::filesystem::create_directory(f.File());
    f.saver->SaveChatWindow();
    f.chatView.CompleteDocument(kChatPage);
    // The request is dropped after a failure as well; otherwise each later page would try again
    // and add another log line.
    EXPECT_FALSE(f.saver->ChatSaveRequested());
    ASSERT_EQ(f.errorLog->Lines().size(), 1u);
    EXPECT_NE(f.errorLog->Lines()[0].find("logchat.htm"), std::string::npos);
    // The failed save must leave what stands at that path as it was.
    EXPECT_TRUE(std::filesystem::is_directory(f.File()));
}
