#include "battle/BattlePanel.h"

#include "app/ClickLabel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

namespace {

using Kind = FakeBrowser::Kind;

QString AccessibleName(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}
QString Caption(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return static_cast<QLabel*>(w)->text();
}

const std::string kBase = "http://127.0.0.1:1/capitalcity/";
const std::string kLookup = kBase + "inf.pl?short=1&login=Strelok";
const std::string kLog = kBase + "logs.pl?log=123456789";

std::string LogPage() {
    return "<HTML><BODY><font class=date>12:00</font> <font color=red>"
           "<B>Strelok</B> [8], <B>Лучник</B> [9]</font> и <font color=blue><B>Mag</B> [10], "_w
           "<B>Orc</B> [7], <B>Elf</B> [3]</font> бросили вызов друг другу.<BR>\r\n"_w
           "<font class=dsc>(Бой 123456789) Тип боя: с оружием</font>\r\n</BODY></HTML>\r\n"_w;
}

struct Battle {
    Battle() {
        f.ShowCity("capitalcity");
        f.host.show();
        f.http.pages[kLookup] = "login=Strelok\nbattle_id=123456789\nlevel=8\n";
        f.http.pages[kLog] = LogPage();
    }
    std::vector<std::string> Texts(QListWidget* list) const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(FromQString(list->item(i)->text()));
        return out;
    }
    std::string Title(QGroupBox* box) const { return cp1251::ToUtf8(FromQString(box->title())); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& s : f.dialogs.shown)
            out.push_back(cp1251::ToUtf8(s.text));
        return out;
    }
    // Opens the panel and waits until both answers are in.
    void Open() {
        p->OpenBattlePrivate();
        ASSERT_TRUE(WaitUntil([&] { return !p->LookupPending() && !p->LogPagePending(); }));
    }
    ShellFixture f;
    std::string login = "Strelok";
    std::string colour = "Black";
    BattlePanel* p = new BattlePanel(
        &f.host, *f.ctx, [this] { return login; }, [this] { return colour; });
};

}  // namespace

TEST(BattlePanel, Layout) {
    Battle b;
    BattlePanel& p = *b.p;
    EXPECT_EQ(p.objectName(), "XPPanelPrBatt");
    EXPECT_EQ(p.size(), QSize(326, 393));
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.PrivatePanelClosed());
    const auto box = [&](const char* name) { return p.findChild<QGroupBox*>(name); };
    ASSERT_TRUE(box("XPGroupBox14") && box("XPGroupBox15") && box("XPGroupBox16"));
    EXPECT_EQ(box("XPGroupBox14")->title(), "Приват в бою:");
    EXPECT_EQ(p.XPGroupBox15()->title(), "Команда:");
    EXPECT_EQ(p.XPGroupBox16()->title(), "Команда:");
    EXPECT_LT(p.XPGroupBox16()->x(), p.XPGroupBox15()->x());
    EXPECT_EQ(p.List1()->parent(), p.XPGroupBox15());
    EXPECT_EQ(p.List2()->parent(), p.XPGroupBox16());
    for (QListWidget* list : {p.List1(), p.List2()}) {
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(224, 224, 226));
    }
    EXPECT_EQ(p.List1()->palette().color(QPalette::Text), QColor(0xAF, 0x67, 0x32));
    EXPECT_EQ(p.List2()->palette().color(QPalette::Text), QColor(0x00, 0x40, 0x80));
    EXPECT_EQ(p.MemoChatInBattle()->font().family(), "Times New Roman");
    EXPECT_EQ(p.MemoChatInBattle()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(p.XPLabel17()->text(), "Ссылка на лог боя тут");
    auto* close = p.findChild<QPushButton*>("XPButton52");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "X");
    for (QWidget* w : std::initializer_list<QWidget*>{close, p.XPLabel17(), box("XPGroupBox14"),
                                                      p.XPGroupBox15(), p.XPGroupBox16(),
                                                      p.findChild<QGroupBox*>("XPGroupBox17")})
        EXPECT_EQ(AccessibleName(w), Caption(w)) << w->objectName().toStdString();
}

TEST(BattlePanel, OpensWithBothTeamsAndFetchesTheLogOncePerBattle) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.List1()->count() == 3; }));
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.PrivatePanelClosed());
    EXPECT_EQ(p.BattleId(), "123456789");
    EXPECT_EQ(p.LoadedBattleId(), "123456789");
    EXPECT_EQ(b.Texts(p.List1()), (std::vector<std::string>{"Mag [10]", "Orc [7]", "Elf [3]"}));
    EXPECT_EQ(b.Texts(p.List2()), (std::vector<std::string>{"Strelok [8]", "Лучник [9]"_w}));
    EXPECT_EQ(b.Title(p.XPGroupBox16()), "Союзники: - (2)");
    EXPECT_EQ(b.Title(p.XPGroupBox15()), "Противники: - (3)");
    EXPECT_EQ(AccessibleName(p.XPGroupBox16()), QStringLiteral("Союзники: - (2)"));
    EXPECT_TRUE(b.Messages().empty());

    // The second click closes; the third looks up again but keeps the lists of the same battle.
    p.OpenBattlePrivate();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.PrivatePanelClosed());
    b.Open();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(b.f.http.requested, (std::vector<std::string>{kLookup, kLog, kLookup}));
    EXPECT_EQ(p.List1()->count(), 3);

    // Another battle: the lists are emptied and filled from its page.
    b.f.http.pages[kLookup] = "battle_id=987654321\nlevel=8\n";
    b.f.http.pages[kBase + "logs.pl?log=987654321"] =
        "Тип боя <B>A</B> [1]</font> и <B>Strelok</B> [8]"_w;
    p.XPButton52Click();
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.LoadedBattleId() == "987654321"; }));
    EXPECT_EQ(b.Texts(p.List1()), (std::vector<std::string>{"Strelok [8]"}));
    EXPECT_EQ(b.Title(p.XPGroupBox15()), "Союзники: - (1)");
    EXPECT_EQ(b.Title(p.XPGroupBox16()), "Противники: - (1)");

    // The right-click on the toolbar label shows the panel as it is.
    p.XPButton52Click();
    const std::size_t asked = b.f.http.requested.size();
    p.PopupPrPopup();
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.PrivatePanelClosed());
    EXPECT_EQ(b.f.http.requested.size(), asked);
}

// A lookup that fails says so, never "not in battle".
TEST(BattlePanel, NotInBattleOrNoAnswer) {
    struct Case {
        const char* what;
        std::string answer;  // empty: the lookup fails
        bool logged;
        std::string message;
    } cases[] = {
        {"five characters", "battle_id=12345\nlevel=8\n", false, "Вы не в бою!"},
        {"no battle", "login=Strelok\nlevel=8\n", false, "Вы не в бою!"},
        {"lookup fails", "", true, "Игра не ответила. Попробуйте ещё раз."},
    };
    for (const Case& c : cases) {
        Battle b;
        if (c.answer.empty())
            b.f.http.pages.erase(kLookup);
        else
            b.f.http.pages[kLookup] = c.answer;
        b.Open();
        EXPECT_EQ(b.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_FALSE(b.p->isVisible()) << c.what;
        EXPECT_TRUE(b.p->PrivatePanelClosed()) << c.what;
        EXPECT_EQ(b.f.http.requested, std::vector<std::string>{kLookup}) << c.what;
        const auto& lines = b.f.errorLog->Lines();
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged) {
            EXPECT_NE(
                lines[0].find("Ошибка связи (PrvtInChat): "_w + kBase + "inf.pl?login=Strelok"),
                std::string::npos);
        }
    }
}

TEST(BattlePanel, LogPageFailuresLeaveTheListsEmptyAndRetry) {
    Battle b;
    BattlePanel& p = *b.p;
    b.f.http.failing.insert(kLog);
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return b.f.errorLog->Lines().size() == 1u; }));
    EXPECT_NE(b.f.errorLog->Lines()[0].find("Ошибка связи: "_w + kBase + "123456789"),
              std::string::npos);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.List1()->count(), 0);
    EXPECT_EQ(p.LoadedBattleId(), "");
    EXPECT_EQ(b.Title(p.XPGroupBox15()), "Команда:");

    // Not a log page: empty lists, no message, tried again next time.
    b.f.http.failing.clear();
    b.f.http.pages[kLog] = "<HTML>maintenance</HTML>";
    p.XPButton52Click();
    b.Open();
    EXPECT_EQ(b.f.http.requested.size(), 4u);
    EXPECT_EQ(p.LoadedBattleId(), "");
    EXPECT_TRUE(b.Messages().empty());

    b.f.http.pages[kLog] = LogPage();
    p.XPButton52Click();
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.List1()->count() == 3; }));
    EXPECT_EQ(b.f.http.requested.size(), 6u);
}

TEST(BattlePanel, ClicksWhileALookupIsOnItsWay) {
    Battle b;
    BattlePanel& p = *b.p;
    b.f.http.holdAsync = true;
    p.OpenBattlePrivate();
    EXPECT_TRUE(p.LookupPending());
    p.OpenBattlePrivate();  // ignored: the answer on its way decides
    EXPECT_EQ(b.f.http.requested.size(), 1u);
    EXPECT_FALSE(p.isVisible());
    b.f.http.ReleaseHeld();
    EXPECT_TRUE(p.isVisible());
    ASSERT_EQ(b.f.http.held.size(), 1u);  // the log page
    // Closed and opened again before the log page arrives: it is not asked for twice.
    p.OpenBattlePrivate();
    p.OpenBattlePrivate();
    ASSERT_TRUE(b.f.http.Release(kLookup));
    EXPECT_TRUE(b.f.http.held.size() == 1u && b.f.http.held[0].first == kLog);
    b.f.http.ReleaseHeld();
    EXPECT_EQ(p.List1()->count(), 3);
    EXPECT_EQ(b.f.http.requested, (std::vector<std::string>{kLookup, kLog, kLookup}));

    // An answer that arrives after the panel is gone finds nothing to change.
    p.XPButton52Click();
    p.OpenBattlePrivate();
    delete b.p;
    b.f.http.ReleaseHeld();
    EXPECT_TRUE(b.Messages().empty());
}

TEST(BattlePanel, SelectionTagsSendingAndTheFightersPage) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.List1()->count() == 3; }));
    QListWidget* list1 = p.List1();
    QListWidget* list2 = p.List2();

    // A click in List2 clears List1's selection and the other way round.
    list2->item(0)->setSelected(true);
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {},
                      list1->visualItemRect(list1->item(0)).center());
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list1->visualItemRect(list1->item(2)).center());
    EXPECT_FALSE(list2->item(0)->isSelected());
    EXPECT_TRUE(list1->item(0)->isSelected() && list1->item(2)->isSelected());

    p.PopupPrInBtl1Popup();
    EXPECT_EQ(p.MemoChatInBattle()->toPlainText(), " private [Elf]  private [Mag] ");
    QPlainTextEdit* memo = p.MemoChatInBattle();
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("привет"));
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(b.f.webChat.Requests().size(), 1u);
    EXPECT_EQ(b.f.webChat.Requests()[0].url,
              kBase +
                  "ch.pl?color=Black&sys=&om=&lid=&text=private%20%5BElf%5D%20%20private%20%5BMag%"
                  "5D%20%EF%F0%E8%E2%E5%F2");
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // A click in the box clears both lists; a text without tags goes whole, a pasted line
    // break as a blank.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(list1->selectedItems().isEmpty());
    QTest::keyClicks(memo, "Hi all");
    QTest::keyClick(memo, Qt::Key_Enter);
    EXPECT_EQ(b.f.webChat.Requests()[1].url,
              kBase + "ch.pl?color=Black&sys=&om=&lid=&text=Hi%20all");
    memo->insertPlainText(QStringLiteral("two\nlines"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(b.f.webChat.Requests()[2].url,
              kBase + "ch.pl?color=Black&sys=&om=&lid=&text=two%20lines");
    // A send that fails is one line of the error log.
    EXPECT_TRUE(b.f.webChat.EndOldest());
    EXPECT_TRUE(b.f.webChat.EndOldest({RequestReport::End::Failed, "HTTP 500"}));
    ASSERT_EQ(b.f.errorLog->Lines().size(), 1u);
    EXPECT_NE(b.f.errorLog->Lines()[0].find("Ошибка связи (чат): "_w + kBase + "ch.pl: HTTP 500"),
              std::string::npos);

    // Tags stand in front of what was typed; the right-click on the box clears it.
    QTest::keyClicks(memo, "x");
    list2->item(1)->setSelected(true);
    p.PopupPrInBtl2Popup();
    EXPECT_EQ(FromQString(memo->toPlainText()), " private [Лучник] x"_w);
    p.PopClrChatInBtlPopup();
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // A double-click opens the fighter's page in W2; with no current item nothing opens.
    p.List1()->setCurrentItem(nullptr);
    p.List1DblClick();
    EXPECT_TRUE(b.f.webB2.Requests().empty());
    const QPoint second = list2->visualItemRect(list2->item(1)).center();
    QTest::mouseClick(list2->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list2->viewport(), Qt::LeftButton, {},
                       list2->visualItemRect(list2->item(1)).center());
    ASSERT_FALSE(b.f.webB2.Requests().empty());
    EXPECT_EQ(b.f.webB2.Requests().back().url, kBase + "inf.pl?login=%CB%F3%F7%ED%E8%EA");
}

// Real buttons through the window: the press, the release and the context menu the window makes
// of them.
TEST(BattlePanel, RightClickKeepsTheSelectionAndTagsEverySelectedEntry) {
    Battle b;
    BattlePanel& p = *b.p;
    b.Open();
    ASSERT_TRUE(WaitUntil([&] { return p.List1()->count() == 3; }));
    QListWidget* list1 = p.List1();
    QListWidget* list2 = p.List2();
    QWindow* window = b.f.host.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto at = [&](QListWidget* list, int row) {
        return list->viewport()->mapTo(&b.f.host, list->visualItemRect(list->item(row)).center());
    };
    const auto click = [&](QListWidget* list, int row, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(window, button, modifiers, at(list, row));
        QTest::mouseRelease(window, button, modifiers, at(list, row));
    };

    click(list1, 0, Qt::LeftButton);                       // Mag
    click(list1, 2, Qt::LeftButton, Qt::ControlModifier);  // Elf
    click(list1, 1, Qt::RightButton);                      // on Orc
    EXPECT_TRUE(list1->item(0)->isSelected() && list1->item(2)->isSelected());
    EXPECT_FALSE(list1->item(1)->isSelected());
    EXPECT_EQ(p.MemoChatInBattle()->toPlainText(), " private [Elf]  private [Mag] ");

    // A right-click in the other list tags its selection (none) and keeps this one.
    p.PopClrChatInBtlPopup();
    click(list2, 0, Qt::RightButton);
    EXPECT_EQ(list1->selectedItems().size(), 2);
    EXPECT_TRUE(list2->selectedItems().isEmpty());
    EXPECT_TRUE(p.MemoChatInBattle()->toPlainText().isEmpty());

    // The keyboard moves the selection into List2: List1's goes, as with a click.
    list2->setFocus();
    list2->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list2, Qt::Key_Down);
    EXPECT_TRUE(list2->item(1)->isSelected());
    EXPECT_TRUE(list1->selectedItems().isEmpty());
    QTest::keyClick(list1, Qt::Key_Up);  // from Elf, the current entry
    EXPECT_FALSE(list1->selectedItems().isEmpty());
    EXPECT_TRUE(list2->selectedItems().isEmpty());
}

TEST(BattlePanel, BattleLogLinkByAnalyzerChoice) {
    const std::string log = kBase + "logs.pl?log=123456789";
    const struct {
        int choice;
        std::string url;
    } cases[] = {
        {2, "http://127.0.0.1:1/darclan/cgi-bin/analizator.pl?Log=" + log +
                "&Score=on&Graph=on&GraphType=1"},
        {1, "http://127.0.0.1:1/sh/logs/?bkurl=" + log},
        {4, log},
        {3, kBase + "logs.pl?analiz=123456789"},
        {0, ""},
    };
    for (const auto& c : cases) {
        Battle b;
        if (c.choice != 0)
            b.f.settingsPanel->RB(c.choice)->setChecked(true);
        b.Open();
        ASSERT_TRUE(WaitUntil([&] { return b.p->List1()->count() == 3; }));
        QTest::mouseClick(b.p->XPLabel17(), Qt::LeftButton);
        EXPECT_FALSE(b.p->isVisible()) << c.choice;
        EXPECT_TRUE(b.p->PrivatePanelClosed()) << c.choice;
        if (c.url.empty()) {
            EXPECT_TRUE(b.f.webB2.Requests().empty());
        } else {
            ASSERT_EQ(b.f.webB2.Requests().size(), 1u) << c.choice;
            EXPECT_EQ(b.f.webB2.Requests()[0].url, c.url);
        }
    }
}
