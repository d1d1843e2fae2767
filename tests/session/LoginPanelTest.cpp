/*
 * Exercises the login panel from the user's side: typed keys, button clicks and menu entries go
 * in, and the tests look at the posted request, the saved lines, the menus and the dialogs. A
 * typed login is stored first and posted after that, so a failed store leaves nothing sent; a
 * login picked from the menu is posted without storing. The tests share one fixture, which holds
 * the fake browser, the configuration in memory and a program folder. What reached the disk is
 * checked by loading config.ex into a separate store.
 */
#include "app/Controls.h"
#include "session/LoginPanel.h"

#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "session/SavedLogins.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

using namespace std::string_literals;

namespace {

using Kind = FakeBrowser::Kind;

// The panel gets f.host as its parent and is not deleted here, so f is declared first. The two
// signals are gathered in closeCalls and logins, which lets a test tell a request to close from a
// login that went out.
class AutorizePanelTest : public ::testing::Test {
protected:
    AutorizePanelTest() {
        // A child widget counts as visible in Qt only while its parents are, so without this the
        // isVisible checks on the panel would fail even after it was opened.
        f.host.show();
        panel = new LoginPanel(&f.host, *f.ctx, f.Fake(BrowserRole::GameView), KeyFile());
        panel->AttachMenu(&loginsMenu);
        panel->LoadLoginsMenu();
        QObject::connect(panel, &LoginPanel::CloseRequested, [this] { ++closeCalls; });
        QObject::connect(panel, &LoginPanel::LoggedIn,
                         [this](const std::string& login) { logins.push_back(login); });
    }

    // The key lives in a file apart from config.ex. A test can open its own PasswordVault on this
    // path and reveal what the panel has protected.
    [[nodiscard]] std::filesystem::path KeyFile() const { return f.Dir() / "cfg" / "key"; }
    [[nodiscard]] std::string EnterUrl() const { return "http://127.0.0.1:1/capitalcity/enter.pl"; }

    // Clicks into an edit (which empties its initial text), types `text`, as the user does.
    static void Type(QLineEdit* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        TypeKeys(edit, text);
    }
    // Key presses carrying the characters (QTest's own clicks know only ASCII keys).
    static void TypeKeys(QLineEdit* edit, const QString& text) {
        for (const QChar c : text) {
            // Key code 0 with the character as the event's text is enough for a line edit, which
            // inserts the text; this is how Cyrillic letters get in. The events may live on the
            // stack because sendEvent delivers them before it returns.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    void LogInThroughPanel(const QString& login, const QString& password) {
        panel->OpenLoginPanel();
        Type(panel->LoginEdit(), login);
        Type(panel->PasswordEdit(), password);
        // Enter in the password field does the work of "Ok". The whole login has run when this
        // returns, so callers look at the requests and the stored lines without waiting.
        QTest::keyClick(panel->PasswordEdit(), Qt::Key_Return);
    }
    [[nodiscard]] std::vector<QString> MenuCaptions() const {
        std::vector<QString> out;
        // Slots count from 1. Hidden ones are skipped, so a caption's place in the result equals
        // its slot number less one as long as the filled slots come first.
        for (int k = 1; k <= saved_logins::kSlots; ++k)
            if (panel->SavedLoginItem(k)->isVisible())
                out.push_back(panel->SavedLoginItem(k)->text());
        return out;
    }
    // The entries of "Удалить…" as the menu shows them.
    [[nodiscard]] std::vector<QString> RemoveCaptions() const {
        std::vector<QString> out;
        // Walks the menu in its own order instead of asking for slots by number, so comparing the
        // result with MenuCaptions also checks the order of the entries.
        for (QAction* a : panel->RemoveSavedLoginMenu()->actions())
            if (a->isVisible())
                out.push_back(a->text());
        return out;
    }
    // The saved pairs in config.ex as stored, passwords revealed.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> StoredPairs() const {
        // A fresh store reads the file itself; f.config would show the lines in memory, whether or
        // not they were written.
        ConfigStore stored;
        // EXPECT and not ASSERT: the fatal form returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(stored.LoadConfig(f.Dir()), ConfigStore::LoadResult::Loaded);
        std::vector<std::pair<std::string, std::string>> out;
        // Empty slots are kept as pairs of empty strings, so the result has kSlots entries and
        // shows which slot a pair is in.
        for (int k = 1; k <= saved_logins::kSlots; ++k)
            out.emplace_back(stored.Read(saved_logins::LoginLine(k)).bytes(),
                             PasswordVault(KeyFile())
                                 .Reveal(stored.Read(saved_logins::PasswordLine(k)).bytes())
                                 .password);
        return out;
    }
    // The login and password the server reads from the body.
    static std::pair<std::string, std::string> Decoded(const std::string& body) {
        // For "login=hero&psw=pw" the mark is found at 10: the login is the 4 characters from 6,
        // the password starts at 15. An "&" typed in the login arrives escaped, so it cannot be
        // taken for this mark.
        const auto amp = body.find("&psw=");
        EXPECT_EQ(body.rfind("login=", 0), 0u) << body;
        EXPECT_NE(amp, std::string::npos) << body;
        // Without the mark, amp + 5 would wrap round to 4 and the password would be cut from the
        // wrong place, so an empty pair is returned after the failure is noted.
        if (amp == std::string::npos)
            return {};
        return {text::FormDecode(body.substr(6, amp - 6)), text::FormDecode(body.substr(amp + 5))};
    }

    ShellFixture f;
    QMenu loginsMenu;
    LoginPanel* panel;
    int closeCalls = 0;
    std::vector<std::string> logins;
};

// With the login untouched or emptied, "Ok" and Enter save and send nothing: no placeholder pair
// is kept.
TEST_F(AutorizePanelTest, NoLoginTypedSavesAndSendsNothing) {
    panel->OpenLoginPanel();
    auto* ok = panel->findChild<QPushButton*>("XPButton1");
    ok->click();  // the untouched panel
    QTest::keyClick(panel->PasswordEdit(), Qt::Key_Return);
    QTest::keyClick(panel->LoginEdit(), Qt::Key_Enter);
    // The login field still holds its initial text here, which must not be taken for a name.
    Type(panel->PasswordEdit(), QStringLiteral("pw"));  // a password alone is no login either
    ok->click();
    // From here on the login is an empty string and no longer the initial text; both have to be
    // refused.
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);  // emptied
    ASSERT_EQ(panel->LoginEdit()->text(), QString());
    ok->click();
    QTest::keyClick(panel->LoginEdit(), Qt::Key_Return);

    EXPECT_TRUE(f.gameView.Requests().empty());
    EXPECT_TRUE(logins.empty());
    EXPECT_EQ(panel->CurrentLogin(), "");
    EXPECT_TRUE(panel->isVisible()) << "the panel waits for a login";
    EXPECT_TRUE(MenuCaptions().empty());
    EXPECT_EQ(f.config.Read(0).bytes(), "");
    // Nothing in the set-up writes config.ex, so its absence proves that none of the attempts
    // reached the store.
    EXPECT_FALSE(std::filesystem::exists(f.Dir() / "config.ex"));
    EXPECT_TRUE(f.dialogs.shown.empty());
}

TEST_F(AutorizePanelTest, OkSendsTheTypedPairAndStoresItAtOnce) {
    EXPECT_EQ(panel->PasswordEdit()->echoMode(), QLineEdit::Password);
    panel->OpenLoginPanel();
    ASSERT_TRUE(panel->isVisible());
    Type(panel->LoginEdit(), QStringLiteral("Лучник"));
    Type(panel->PasswordEdit(), QStringLiteral("Пароль1"));
    panel->findChild<QPushButton*>("XPButton1")->click();

    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    const auto& r = f.gameView.Requests()[0];
    EXPECT_EQ(r.kind, Kind::Post);
    EXPECT_EQ(r.frame, "") << "the whole main browser";
    EXPECT_EQ(r.url, EnterUrl());
    // The pair is compared after decoding, so the test does not depend on which characters the
    // panel chooses to escape.
    EXPECT_EQ(Decoded(r.body), std::make_pair("Лучник"_w, "Пароль1"_w));
    EXPECT_EQ(panel->CurrentLogin(), "Лучник"_w);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(MenuCaptions(), std::vector<QString>{QStringLiteral("Лучник")});
    // The next "Другой..." starts afresh, the password gone from its field.
    EXPECT_EQ(panel->LoginEdit()->text(), QStringLiteral("Логин"));
    EXPECT_EQ(panel->PasswordEdit()->text(), QStringLiteral("Пароль"));

    // Stored at once, the password only in protected form.
    ConfigStore stored;
    ASSERT_EQ(stored.LoadConfig(f.Dir()), ConfigStore::LoadResult::Loaded);
    // A saved login takes two lines of the configuration, the name and then the password; the
    // newest pair is at 0 and 1.
    EXPECT_EQ(stored.Read(0).bytes(), "Лучник"_w);
    EXPECT_EQ(stored.Read(1).bytes().rfind("sbx1:", 0), 0u);
    // This vault is a new one on the same key file, so the key has to be on disk by now and not
    // just in the panel's memory.
    EXPECT_EQ(PasswordVault(KeyFile()).Reveal(stored.Read(1).bytes()).password, "Пароль1"_w);
    std::ifstream file(f.Dir() / "config.ex", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(raw.find("Пароль1"_w), std::string::npos);
    EXPECT_TRUE(f.dialogs.shown.empty());
    EXPECT_TRUE(f.errorLog->Lines().empty());
}

TEST_F(AutorizePanelTest, TypedTextsReachTheServerAsTyped) {
    // These characters have a meaning in a form body: "&" and "=" part the fields, "+" reads as a
    // space and "%" starts an escape. Sent raw, the login would be cut off after "a".
    const QString login = QStringLiteral("a&b=c+d%e f");
    const QString password = QStringLiteral("п&=+% ароль");
    LogInThroughPanel(login, password);
    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    EXPECT_EQ(Decoded(f.gameView.Requests()[0].body),
              std::make_pair(FromQString(login), FromQString(password)));
    EXPECT_EQ(panel->CurrentLogin(), "a&b=c+d%e f");
    // The menu shows an "&" as itself, not as a shortcut mark.
    EXPECT_EQ(panel->SavedLoginItem(1)->text(), QStringLiteral("a&&b=c+d%e f"));
}

// A click empties an edit only while it holds its initial text; what was typed stays.
TEST_F(AutorizePanelTest, AClickKeepsWhatWasTypedAndEnterIsSwallowed) {
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);
    EXPECT_EQ(panel->LoginEdit()->text(), QString());
    TypeKeys(panel->LoginEdit(), QStringLiteral("her"));
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);
    EXPECT_EQ(panel->LoginEdit()->text(), QStringLiteral("her"));
    // The click before may have put the cursor anywhere in "her". Moving it to the end without
    // selecting makes the next key append, giving "hero".
    panel->LoginEdit()->end(false);
    TypeKeys(panel->LoginEdit(), QStringLiteral("o"));
    QTest::mouseClick(panel->PasswordEdit(), Qt::LeftButton);
    EXPECT_EQ(panel->PasswordEdit()->text(), QString());
    TypeKeys(panel->PasswordEdit(), QStringLiteral("pw"));
    // Both fields are clicked once more with typed text in them, the password first, to show that
    // neither is emptied on the way back to the login.
    QTest::mouseClick(panel->PasswordEdit(), Qt::LeftButton);
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);
    EXPECT_EQ(panel->PasswordEdit()->text(), QStringLiteral("pw"));
    EXPECT_EQ(panel->LoginEdit()->text(), QStringLiteral("hero"));
    QTest::keyClick(panel->LoginEdit(), Qt::Key_Enter);  // the keypad's Enter too
    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    EXPECT_EQ(Decoded(f.gameView.Requests()[0].body), std::make_pair("hero"s, "pw"s));
}

TEST_F(AutorizePanelTest, SixLoginsShowTheLastFiveNewestFirst) {
    for (int i = 1; i <= 6; ++i)
        LogInThroughPanel(QStringLiteral("hero%1").arg(i), QStringLiteral("pw%1").arg(i));
    // A new login goes into slot 1 and pushes the others down, so the sixth drives "hero1" out of
    // slot 5.
    EXPECT_EQ(MenuCaptions(), (std::vector<QString>{"hero6", "hero5", "hero4", "hero3", "hero2"}));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(panel->SavedLoginItem(k)->objectName(), QStringLiteral("N0%1").arg(k));
    EXPECT_EQ(f.gameView.Requests().size(), 6u);

    // The same login twice gives two items of the same caption.
    LogInThroughPanel(QStringLiteral("hero6"), QStringLiteral("other"));
    // Repeats are not merged: the second "hero6" takes a slot of its own and "hero2" falls out at
    // the end.
    EXPECT_EQ(MenuCaptions(), (std::vector<QString>{"hero6", "hero6", "hero5", "hero4", "hero3"}));
}

TEST_F(AutorizePanelTest, ASavedPairFromTheMenuIsSentAndStaysInItsSlot) {
    LogInThroughPanel(QStringLiteral("first"), QStringLiteral("pw-first"));
    LogInThroughPanel(QStringLiteral("second"), QStringLiteral("pw-second"));
    f.gameView.ClearRequests();
    // The lines would show a pair that moved or changed; the file's time would also show a rewrite
    // with the same content. Both are taken after the two logins, which do store.
    const auto lines = f.config.Lines();
    const auto stamp = std::filesystem::last_write_time(f.Dir() / "config.ex");

    // The newest login is in slot 1, so slot 2 holds "first".
    panel->SavedLoginItem(2)->trigger();
    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    EXPECT_EQ(f.gameView.Requests()[0].url, EnterUrl());
    EXPECT_EQ(Decoded(f.gameView.Requests()[0].body), std::make_pair("first"s, "pw-first"s));
    EXPECT_EQ(panel->CurrentLogin(), "first");
    EXPECT_EQ(f.config.Lines(), lines);
    EXPECT_EQ(std::filesystem::last_write_time(f.Dir() / "config.ex"), stamp) << "nothing stored";
    EXPECT_EQ(MenuCaptions(), (std::vector<QString>{"second", "first"}));
}

TEST_F(AutorizePanelTest, OlderPlainLinesAndUnreadableLines) {
    f.config.Write(0, "plainhero"_gt);
    f.config.Write(1, "old&pass"_gt);  // written before passwords were protected
    f.config.Write(2, "lost"_gt);
    f.config.Write(3, cp1251::Text::FromBytes("sbx1:" + std::string(80, 'Q')));
    panel->LoadLoginsMenu();
    EXPECT_EQ(MenuCaptions(), (std::vector<QString>{"plainhero", "lost"}));

    panel->SavedLoginItem(1)->trigger();
    panel->SavedLoginItem(2)->trigger();
    ASSERT_EQ(f.gameView.Requests().size(), 2u);
    EXPECT_EQ(Decoded(f.gameView.Requests()[0].body), std::make_pair("plainhero"s, "old&pass"s));
    // A password that cannot be read does not stop the login: the name is sent with an empty
    // password.
    EXPECT_EQ(Decoded(f.gameView.Requests()[1].body), std::make_pair("lost"s, ""s));
    // One line for two logins: the plain password is taken as it is and logs nothing.
    ASSERT_EQ(f.errorLog->Lines().size(), 1u);
    const std::string& logged = f.errorLog->Lines()[0];
    EXPECT_TRUE(logged.ends_with(" saved password cannot be read")) << logged;
    // The log names the trouble without quoting the stored line.
    EXPECT_EQ(logged.find("QQQQ"), std::string::npos);
}

TEST_F(AutorizePanelTest, AnUnacceptedEngineEndsTheProgramWithoutALogin) {
    // A good login comes first so that there is a current login to lose: the refused one must
    // reset it from "hero" to an empty string. The requests and logins it left are cleared before
    // the second attempt.
    LogInThroughPanel(QStringLiteral("hero"), QStringLiteral("pw"));
    ASSERT_EQ(panel->CurrentLogin(), "hero");
    f.gameView.ClearRequests();
    logins.clear();
    f.ctx->ieVersionOk = false;

    panel->SavedLoginItem(1)->trigger();
    EXPECT_TRUE(f.gameView.Requests().empty());
    // The panel does not close the program itself; it emits CloseRequested once and leaves the
    // rest to whoever listens.
    EXPECT_EQ(closeCalls, 1);
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].kind, RecordingDialogs::Shown::Message);
    EXPECT_EQ(f.dialogs.shown[0].text, "Не корректная версия IE"_w);
    EXPECT_EQ(panel->CurrentLogin(), "");
    EXPECT_TRUE(logins.empty());
}

TEST_F(AutorizePanelTest, EveryLoginPostIsAnnouncedAfterItWentOut) {
    // Qt calls slots in the order they were connected, so the fixture's own slot has already added
    // this login to the list. On the first login both sizes are therefore 1; a post sent after the
    // signal would leave the requests at 0.
    QObject::connect(panel, &LoginPanel::LoggedIn, [this](const std::string& login) {
        EXPECT_EQ(f.gameView.Requests().size(), logins.size());  // the post is out already
        EXPECT_EQ(panel->CurrentLogin(), login);
    });
    // EnterGame is called directly, past the edits and the store, so the checks concern the post
    // and its signal alone.
    panel->EnterGame("hero", "pw");
    panel->EnterGame("Лучник"_w, "pw");
    EXPECT_EQ(logins, (std::vector<std::string>{"hero", "Лучник"_w}));
}

TEST_F(AutorizePanelTest, AFailedStoreSendsNoLogin) {
    std::ofstream(f.Dir() / "blocked") << "x";
    // "blocked" is a plain file, so no path below it can be created, whatever rights the user
    // running the test has.
    f.ctx->programDir = f.Dir() / "blocked";  // config.ex cannot be written there
    LogInThroughPanel(QStringLiteral("hero"), QStringLiteral("pw"));
    EXPECT_TRUE(f.gameView.Requests().empty());
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].kind, RecordingDialogs::Shown::Error);
    EXPECT_EQ(panel->CurrentLogin(), "");
    // After a stored login the field goes back to its initial text; here it must not, or the user
    // would have to type the name again.
    EXPECT_EQ(panel->LoginEdit()->text(), QStringLiteral("hero")) << "kept for another try";
}

// "Удалить…" lists the saved logins in step with N01..N05; removing one moves the later pairs up
// with their passwords and stores config.ex at once.
TEST_F(AutorizePanelTest, RemovingASavedLoginMovesTheLaterPairsUpAndStoresAtOnce) {
    EXPECT_EQ(panel->RemoveSavedLoginMenu()->title(), QStringLiteral("Удалить…"));
    EXPECT_FALSE(panel->RemoveSavedLoginMenu()->menuAction()->isEnabled()) << "nothing saved";
    for (int i = 1; i <= 5; ++i)
        LogInThroughPanel(QStringLiteral("hero%1").arg(i), QStringLiteral("pw%1").arg(i));
    EXPECT_TRUE(panel->RemoveSavedLoginMenu()->menuAction()->isEnabled());
    EXPECT_EQ(RemoveCaptions(), MenuCaptions());
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(panel->RemoveLoginItem(k)->objectName(), QStringLiteral("RemoveLogin%1").arg(k));
    // The spy starts after the five logins, so the count below covers the removals alone.
    QSignalSpy changed(panel, &LoginPanel::SavedLoginsChanged);
    f.gameView.ClearRequests();

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The number is the slot as the menu stands at that step, not the place the login had at the
    // start. The stored pairs include the emptied slots at the end.
    struct Step {
        int k;
        std::vector<QString> menu;
        Pairs stored;
    };
    // The start is hero5 to hero1 in slots 1 to 5. Removing 4 takes out hero2 and hero1 moves up
    // to 4; removing 1 takes out hero5 and three pairs move up; removing 3 takes out hero1, the
    // last, and nothing moves.
    const Step steps[] = {
        {4,
         {"hero5", "hero4", "hero3", "hero1"},
         {{"hero5", "pw5"}, {"hero4", "pw4"}, {"hero3", "pw3"}, {"hero1", "pw1"}, {"", ""}}},
        {1,
         {"hero4", "hero3", "hero1"},
         {{"hero4", "pw4"}, {"hero3", "pw3"}, {"hero1", "pw1"}, {"", ""}, {"", ""}}},
        {3, {"hero4", "hero3"}, {{"hero4", "pw4"}, {"hero3", "pw3"}, {"", ""}, {"", ""}, {"", ""}}},
    };
    for (const Step& step : steps) {
        // Names the slot in a failure message, as the three steps share the same checks.
        SCOPED_TRACE(step.k);
        panel->RemoveLoginItem(step.k)->trigger();
        EXPECT_EQ(MenuCaptions(), step.menu);
        EXPECT_EQ(RemoveCaptions(), step.menu);
        EXPECT_EQ(StoredPairs(), step.stored);
    }
    EXPECT_EQ(changed.size(), 3);
    // A pair that moved up is sent from its new slot with its own password.
    panel->SavedLoginItem(2)->trigger();
    // The requests were cleared before the removals, so a single one here also shows that removing
    // a login posts nothing.
    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    EXPECT_EQ(Decoded(f.gameView.Requests()[0].body), std::make_pair("hero3"s, "pw3"s));

    // Two pairs are left, and the second call on slot 1 removes the one that the first call moved
    // up.
    panel->RemoveLoginItem(1)->trigger();
    panel->RemoveLoginItem(1)->trigger();
    EXPECT_TRUE(MenuCaptions().empty());
    EXPECT_TRUE(RemoveCaptions().empty());
    EXPECT_FALSE(panel->RemoveSavedLoginMenu()->menuAction()->isEnabled());
    // Five pairs of empty strings: config.ex is still there and loads, with its login slots blank.
    EXPECT_EQ(StoredPairs(), Pairs(5));
    EXPECT_TRUE(f.dialogs.shown.empty());
}

// A removal the disk does not take is shown as the store's error and the pair stays listed, as
// config.ex still holds it.
TEST_F(AutorizePanelTest, ARemovalThatCannotBeStoredKeepsThePair) {
    LogInThroughPanel(QStringLiteral("first"), QStringLiteral("pw-first"));
    LogInThroughPanel(QStringLiteral("second"), QStringLiteral("pw-second"));
    const auto lines = f.config.Lines();
    QSignalSpy changed(panel, &LoginPanel::SavedLoginsChanged);
    std::ofstream(f.Dir() / "blocked") << "x";
    // The folder is switched after two good saves, so there are pairs to remove and the failure
    // falls on the removal's own write.
    f.ctx->programDir = f.Dir() / "blocked";

    panel->RemoveLoginItem(1)->trigger();
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].kind, RecordingDialogs::Shown::Error);
    // The lines in memory must be as before the attempt. If the removal stayed in them, a later
    // store would carry it to the disk after the user was told it had failed.
    EXPECT_EQ(f.config.Lines(), lines);
    EXPECT_EQ(MenuCaptions(), (std::vector<QString>{"second", "first"}));
    EXPECT_EQ(RemoveCaptions(), MenuCaptions());
    // No signal, since for a listener the saved logins are the same as before.
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(AutorizePanelTest, WithoutAKeyNothingIsSavedOrSent) {
    std::ofstream(f.Dir() / "nokey") << "x";
    // A second panel on the same host and configuration, with a key path below a plain file, where
    // no key can be read or made. The fixture's panel keeps its own good key path.
    auto* blocked =
        new LoginPanel(&f.host, *f.ctx, f.Fake(BrowserRole::GameView), f.Dir() / "nokey" / "key");
    const auto lines = f.config.Lines();
    blocked->SaveLogin("hero", "secret-pw");
    EXPECT_TRUE(f.gameView.Requests().empty());
    EXPECT_EQ(f.config.Lines(), lines);
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].kind, RecordingDialogs::Shown::Error);
    // The error may tell what failed but must not show the password it failed on.
    EXPECT_EQ(f.dialogs.shown[0].text.find("secret-pw"), std::string::npos);
    // The missing key stops the save before config.ex is written, so no unprotected password can
    // land there.
    EXPECT_FALSE(std::filesystem::exists(f.Dir() / "config.ex"));
}

TEST_F(AutorizePanelTest, MenuAndCloseButton) {
    // "Другой..." at 0, the five slots at 1 to 5, the separator at 6 and "Удалить…" at 7. The
    // count includes hidden entries, so it is 8 with nothing saved.
    ASSERT_EQ(loginsMenu.actions().size(), 8);
    EXPECT_EQ(loginsMenu.actions()[0]->objectName(), QStringLiteral("N2"));
    EXPECT_EQ(loginsMenu.actions()[0]->text(), QStringLiteral("Другой..."));
    EXPECT_TRUE(loginsMenu.actions()[6]->isSeparator());
    EXPECT_EQ(loginsMenu.actions()[7]->objectName(), QStringLiteral("RemoveLogin"));
    EXPECT_EQ(loginsMenu.actions()[7]->menu(), panel->RemoveSavedLoginMenu());
    EXPECT_EQ(loginsMenu.actions()[7]->text(), QStringLiteral("Удалить…"));
    EXPECT_TRUE(MenuCaptions().empty()) << "empty slots are hidden";
    panel->OtherLoginItem()->trigger();
    EXPECT_TRUE(panel->isVisible());
    panel->findChild<QPushButton*>("XPButton2")->click();
    EXPECT_FALSE(panel->isVisible());
    // Find gets the panel from its host alone, which lets other code reach it without holding a
    // pointer.
    EXPECT_EQ(LoginPanel::Find(&f.host), panel);
}

}  // namespace
