// The chat inside the real main window (fake browsers): the toolbar label, the start-up restore
// of the minutes, "Save окно чата..." at the end of the menu "Информация", the login it waits for,
// what it says in the status line.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigBase64.h"
#include "app/ConfigLines.h"
#include "app/MainWindow.h"
#include "chat/ChatLogSaver.h"
#include "chat/PhrasesPanel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "program/Composition.h"
#include "session/LoginPanel.h"
#include "support/Files.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Program {
    Program(const fs::path& dir, const std::string& minutes) {
        std::vector<std::string> lines = DefaultConfigLines();
        lines[cfg::Phrase(0)] = "Привет & до встречи"_w;
        lines[cfg::kChatColour] = "Navy";
        lines[cfg::kRepeatMinutes] = minutes;
        std::ofstream(dir / "config.ex", std::ios::binary)
            << config_base64::Pack(ConfigStore::JoinPlain(lines));
        form = std::make_unique<MainWindow>(FakeShellServices(dir, dialogs));
        WireFeatures(*form);
        form->Start();
        form->show();
        phrases = form->PanelHost()->findChild<PhrasesPanel*>("PanelFr");
        static_cast<FakeBrowser&>(form->Browsers().Get(BrowserRole::GameView))
            .SetLocation("http://127.0.0.1:1/capitalcity/index.pl", "game");
    }
    FakeBrowser& WebChat() {
        return static_cast<FakeBrowser&>(form->Browsers().Get(BrowserRole::Chat));
    }

    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    PhrasesPanel* phrases = nullptr;
};

}  // namespace

TEST(ChatWiring, ToolbarLabelStartUpAndMenu) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), "5");
    ASSERT_TRUE(p.phrases);
    EXPECT_FALSE(p.phrases->isVisible());
    EXPECT_EQ(p.phrases->RepeatMinutesField()->value(), 5);
    EXPECT_EQ(p.phrases->RepeatLabel()->text(),
              QStringLiteral("Автоматическое повторение фраз (5)"));
    EXPECT_EQ(p.phrases->ChatColour(), "");  // until the panel first loads the phrases

    QTest::mouseClick(ToolbarLabel(*p.form, "XPLabel6"), Qt::LeftButton);
    EXPECT_TRUE(p.phrases->isVisible());
    EXPECT_EQ(p.phrases->ChatColour(), "Navy");
    EXPECT_EQ(p.phrases->PhraseRowAt(0)->text(), QStringLiteral("Привет & до встречи"));
    QTest::mouseClick(p.phrases->PhraseRowAt(0), Qt::LeftButton);
    ASSERT_EQ(p.WebChat().Requests().size(), 1u);
    EXPECT_EQ(p.WebChat().Requests()[0].url,
              "http://127.0.0.1:1/capitalcity/ch.pl?color=Navy&sys=&om=&lid=&text="
              "%CF%F0%E8%E2%E5%F2%20%26%20%E4%EE%20%E2%F1%F2%F0%E5%F7%E8+");
    EXPECT_FALSE(p.phrases->isVisible());

    // The last items of "Информация": the saved chat window, then the chat archive.
    const QList<QAction*> infoMenu = Menu(*p.form, "N3")->actions();
    ASSERT_GE(infoMenu.size(), 2);
    QAction* saveChatItem = infoMenu[infoMenu.size() - 2];
    EXPECT_EQ(saveChatItem->objectName(), QStringLiteral("N39"));
    EXPECT_EQ(infoMenu.back()->text(), QStringLiteral("Журнал чата"));
    EXPECT_EQ(saveChatItem->text(), QStringLiteral("Save окно чата..."));

    // The save waits for a login, then takes the next chat page.
    auto* saver = p.form->findChild<ChatLogSaver*>("ChatLogSaver");
    ASSERT_TRUE(saver);
    saveChatItem->trigger();
    ASSERT_EQ(p.WebChat().Requests().size(), 2u);
    p.WebChat().CompleteDocument(
        "<html><head><script>x</script></head><body><font>m</font>"
        "<img src=\"i/a.gif\"></body></html>");
    const fs::path file = tmp.path().toStdString() + "/logchat.htm";
    EXPECT_FALSE(fs::exists(file));
    LoginPanel::Find(p.form->PanelHost())->EnterGame("Ann", "secret");
    p.WebChat().CompleteDocument(
        "<html><head><script>x</script></head><body><font>m</font>"
        "<img src=\"i/a.gif\"></body></html>");
    EXPECT_FALSE(saver->ChatSaveRequested());
    EXPECT_NE(ReadFile(file).find("src=\"http://127.0.0.1:1/capitalcity/i/a.gif\""),
              std::string::npos);
}

TEST(ChatWiring, MinutesThatAreNoNumberEndTheRestore) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), "пять"_w);
    EXPECT_EQ(p.phrases->RepeatMinutesField()->value(), 0);
    EXPECT_EQ(p.phrases->RepeatLabel()->text(), QStringLiteral("Автоматическое повторение фраз"));
    EXPECT_NE(
        ReadFile(tmp.path().toStdString() + "/BugsReport.txt").find("Ошибка в файле config.ex"_w),
        std::string::npos);
}

// "Save окно чата..." says in the status line where the file went, or why it could not go there.
TEST(ChatWiring, SaveChatWindowSaysWhereItSavedOrWhyNot) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "saved");
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        if (blocked)
            fs::create_directory(dir / "logchat.htm.new");  // the new file cannot be written
        Program p(dir, "5");
        LoginPanel::Find(p.form->PanelHost())->EnterGame("Ann", "secret");
        Menu(*p.form, "N3")->findChild<QAction*>("N39")->trigger();
        p.WebChat().CompleteDocument("<html><body><font>m</font></body></html>");

        const QString path = QString::fromStdString((dir / "logchat.htm").string());
        const QString status = p.form->statusBar()->currentMessage();
        EXPECT_TRUE(status.contains(path)) << status.toStdString();
        EXPECT_EQ(status.startsWith(QStringLiteral("Окно чата сохранено: ")), !blocked)
            << status.toStdString();
        EXPECT_EQ(status.startsWith(QStringLiteral("Окно чата не сохранено")), blocked)
            << status.toStdString();
        EXPECT_EQ(fs::exists(dir / "logchat.htm"), !blocked);
    }
}

// While the repeat runs, the toolbar label "Фразы" carries its minutes and says in its tooltip
// what goes out; another character's login stops it and the label is plain again.
TEST(ChatWiring, TheToolbarLabelShowsARunningRepeat) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), "5");
    ClickLabel* label = ToolbarLabel(*p.form, "XPLabel6");
    const QString tip = label->toolTip();
    EXPECT_EQ(label->text(), QStringLiteral("Фразы"));
    auto* loginPanel = p.form->PanelHost()->findChild<LoginPanel*>();
    ASSERT_NE(loginPanel, nullptr);
    loginPanel->EnterGame("demo", "demo");

    p.phrases->OpenPhrasesPanel();
    QTest::mouseClick(p.phrases->PhraseRowAt(0), Qt::LeftButton);
    EXPECT_TRUE(p.phrases->RepeatRunning());
    EXPECT_EQ(label->text(), QStringLiteral("Фразы⁵"));
    // The label's shortcut stays said after it.
    EXPECT_EQ(label->toolTip(),
              QStringLiteral("Автоповтор каждые 5 мин.: Привет & до встречи (Ctrl+Shift+F)"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), label->text());
    p.phrases->RepeatMinutesField()->setValue(59);
    EXPECT_EQ(label->text(), QStringLiteral("Фразы⁵⁹"));
    // The widest marker ends before the next label.
    EXPECT_LT(label->x() + label->fontMetrics().horizontalAdvance(label->text()),
              ToolbarLabel(*p.form, "LabelTimer")->x());

    loginPanel->EnterGame("Strelok", "strelok");
    EXPECT_FALSE(p.phrases->RepeatRunning());
    EXPECT_EQ(label->text(), QStringLiteral("Фразы"));
    EXPECT_EQ(label->toolTip(), tip);
}

// The phrase editor, the contacts editor and the battle chat box refuse what the game cannot
// take and say so in the main window's status line; nothing stored is other than shown.
TEST(ChatWiring, FieldsRefuseForeignCharactersInTheStatusLine) {
    QTemporaryDir tmp;
    Program p(tmp.path().toStdString(), "0");
    QStatusBar* status = p.form->statusBar();
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QMetaObject::invokeMethod(field, "paste");
    };

    // The phrase editor: the emoji stays out, the line break is a blank, and that is stored.
    p.phrases->OpenPhrasesPanel();
    p.phrases->HighlightRow(2);  // picks the row for the editor
    p.phrases->OpenPhraseEditor();
    p.phrases->PhraseEdit()->clear();
    paste(p.phrases->PhraseEdit(), QStringLiteral("Ура 😀\nвсем"));
    EXPECT_EQ(p.phrases->PhraseEdit()->text(), QStringLiteral("Ура  всем"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Игра не принимает знаки: 😀"));
    QTest::mouseClick(p.phrases->FinishEditButton(), Qt::LeftButton);
    EXPECT_EQ(p.form->Context().config.Read(cfg::Phrase(2)).bytes(), "Ура  всем"_w);

    status->clearMessage();
    auto* contact = p.form->PanelHost()->findChild<QLineEdit*>("BKoffEdit1");
    ASSERT_NE(contact, nullptr);
    paste(contact, QStringLiteral("Лучник漢"));
    EXPECT_EQ(contact->text(), QStringLiteral("Лучник"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Игра не принимает знаки: 漢"));

    status->clearMessage();
    auto* memo = p.form->PanelHost()->findChild<QPlainTextEdit*>("MemoChatInBattle");
    ASSERT_NE(memo, nullptr);
    paste(memo, QStringLiteral("в бой 🗡"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("в бой "));
    EXPECT_EQ(status->currentMessage(),
              QStringLiteral("Игра не принимает знаки: 🗡"));
}
