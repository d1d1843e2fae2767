// The wired program from the keyboard alone: every panel opens by its shortcut with the focus on
// its first control, Tab goes round its controls in reading order without leaving it, Escape
// closes it and gives the focus back; the shortcuts are the settings', shown in the tooltips,
// changed in the list of keys, where a clash is refused and named.
#include "app/HotkeyTimer.h"
#include "app/KeyBindings.h"
#include "app/KeysPanel.h"
#include "app/MainWindow.h"
#include "app/PopupPanel.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "session/GameNav.h"
#include "support/WindowParts.h"
#include "support/WiredProgram.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <set>

namespace {

struct ShownProgram : WiredProgram {
    ShownProgram() {
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void Press(const QKeySequence& keys) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keySequence(to, keys);
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(to, key, mods);
    }
    [[nodiscard]] PopupPanel* ShownPanel() const {
        for (QWidget* p : form.Panels())
            if (p->isVisible())
                return qobject_cast<PopupPanel*>(p);
        return nullptr;
    }
    [[nodiscard]] const ShortcutRow& Row(const char* entry) const {
        return *FindShortcutRow(entry);
    }
};

QWidget* GameViewFocus(MainWindow& form) {
    return form.PanelHost();  // the fake browsers have no view: the panel host stands for it
}

}  // namespace

TEST(Keyboard, EveryPanelOpensGoesRoundAndClosesFromTheKeyboardAlone) {
    ShownProgram p;
    auto& http = dynamic_cast<FakeHttp&>(p.form.Context().http);
    http.pages[p.form.Context().nav.CityBaseUrl() + "inf.pl?short=1&login="] =
        "battle_id=123456789\nlevel=8\n";
    // The entries whose shortcut opens a panel at once.
    const std::set<std::string> opensPanel{"XPLabel6",  "LabelTimer", "XPLabel13", "XPLabel5",
                                           "XPLabel16", "XPLabel2",   "N2",        "N35",
                                           "N06",       "N34",        "N38",       "ViewKeys"};
    std::set<std::string> opened;
    for (const ShortcutRow* row : p.form.Keys().BoundRows()) {
        const std::string entry(row->entry);
        if (!opensPanel.count(entry))
            continue;
        SCOPED_TRACE(entry);
        const QList<QKeySequence> keys = p.form.Keys().KeysOf(*row);
        ASSERT_FALSE(keys.isEmpty());
        p.Press(keys.front());
        // The battle's panel opens when the game has said the character is in a battle.
        PopupPanel* panel = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (panel = p.ShownPanel()) != nullptr; }, 2000));
        ASSERT_NE(panel, nullptr) << "no panel shown";
        QTRY_VERIFY_WITH_TIMEOUT(panel->isAncestorOf(QApplication::focusWidget()), 2000);
        opened.insert(entry);
        const QList<QWidget*> order = panel->ReadingOrder();
        ASSERT_FALSE(order.isEmpty()) << panel->objectName().toStdString();
        std::string names;
        for (QWidget* w : order)
            names += w->objectName().toStdString() + " ";
        SCOPED_TRACE(names);
        EXPECT_EQ(QApplication::focusWidget(), order.front());
        // Round the panel and back to the first control. A group of radio buttons is one stop
        // (the arrows move inside it), so each step is the next control as the panel has them.
        std::set<QWidget*> visited{order.front()};
        for (qsizetype k = 1;; ++k) {
            ASSERT_LE(k, order.size()) << "Tab did not come round";
            QWidget* from = QApplication::focusWidget();
            const QList<QWidget*> now = panel->ReadingOrder();
            const QWidget* next = now[(now.indexOf(from) + 1) % now.size()];
            p.Press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), next)
                << panel->objectName().toStdString() << " step " << k << " reached "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->objectName().toStdString()
                        : std::string("nothing"));
            if (next == order.front())
                break;
            visited.insert(QApplication::focusWidget());
        }
        for (QWidget* w : panel->ReadingOrder())
            EXPECT_TRUE(visited.count(w)) << w->objectName().toStdString() << " never reached";
        p.Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), panel->ReadingOrder().back());
        p.Press(Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), GameViewFocus(p.form));
    }
    EXPECT_EQ(opened, opensPanel);
}

// With the fight hotkeys on, Tab in a panel moves to its next control and is no fight key (W2
// would come up at every step); in the game view it is one still.
TEST(Keyboard, TabInAPanelIsNoFightHotkey) {
    ShownProgram p;
    p.form.Hotkeys().SetEnabled(true);
    p.Press(p.form.Keys().KeysOf(p.Row("LabelTimer")).front());
    ASSERT_NE(p.ShownPanel(), nullptr);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(p.form.Hotkeys().IsKeyDown(Qt::Key_Tab));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
    p.Press(Qt::Key_Escape);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(p.form.Hotkeys().IsKeyDown(Qt::Key_Tab));
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
    p.form.Hotkeys().SetEnabled(false);
}

// Enter on a button presses that button; on another control (not a field of its own) the
// panel's main button.
TEST(Keyboard, EnterPressesTheFocusedButtonOrElseThePanelsMainButton) {
    ShownProgram p;
    p.Press(p.form.Keys().KeysOf(p.Row("LabelTimer")).front());
    PopupPanel* timer = p.ShownPanel();
    ASSERT_NE(timer, nullptr);
    auto* start = timer->findChild<QPushButton*>(QStringLiteral("XPButton54"));
    auto* close = timer->findChild<QPushButton*>(QStringLiteral("XPButton55"));
    auto* radio = timer->findChild<QWidget*>(QStringLiteral("RB33"));
    ASSERT_TRUE(start && close && radio);
    EXPECT_EQ(timer->MainButton(), start);
    QSignalSpy started(start, &QPushButton::clicked);
    radio->setFocus(Qt::TabFocusReason);
    p.Press(Qt::Key_Return);
    EXPECT_EQ(started.count(), 1);
    close->setFocus(Qt::TabFocusReason);
    p.Press(Qt::Key_Enter);
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(timer->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), GameViewFocus(p.form));
}

TEST(Keyboard, AToolbarLabelTakesTheFocusAndOpensItsPanelOnEnter) {
    ShownProgram p;
    ClickLabel* timer = ToolbarLabel(p.form, "LabelTimer");
    EXPECT_TRUE(timer->focusPolicy() & Qt::TabFocus);
    timer->setFocus(Qt::TabFocusReason);
    p.Press(Qt::Key_Return);
    PopupPanel* panel = p.ShownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    // The label again closes it: the focus comes back rather than staying on a hidden control.
    p.Press(p.form.Keys().KeysOf(p.Row("LabelTimer")).front());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), GameViewFocus(p.form));
}

TEST(Keyboard, EveryToolbarEntryAndMenuCommandHasAKeyShownInItsTooltip) {
    ShownProgram p;
    std::set<QKeySequence> seen;
    for (const ShortcutRow& row : kShortcutRows) {
        SCOPED_TRACE(std::string(row.entry));
        QAction* action = p.form.Keys().ActionOf(row);
        ASSERT_NE(action, nullptr) << "never bound: the entry is not in the window";
        ASSERT_FALSE(action->shortcuts().isEmpty());
        for (const QKeySequence& k : action->shortcuts()) {
            EXPECT_TRUE(seen.insert(k).second) << k.toString().toStdString() << " twice";
            EXPECT_EQ(KeyBindings::ReservedBy(k), QString()) << k.toString().toStdString();
        }
    }
    for (const ToolbarSlotRow& slot : ToolbarSlots()) {
        if (!slot.tip)
            continue;
        const QString tip = ToolbarLabel(p.form, slot.objectName)->toolTip();
        EXPECT_TRUE(tip.startsWith(QString::fromUtf8(slot.tip))) << slot.objectName;
        EXPECT_TRUE(tip.contains(
            KeyBindings::Shown(p.form.Keys().ActionOf(p.Row(slot.objectName))->shortcuts())))
            << tip.toStdString();
    }
    // The menus open with Alt and their first letter.
    for (const char* name : {"N1", "N3", "N4"})
        EXPECT_TRUE(Menu(p.form, name)->title().startsWith(QLatin1Char('&'))) << name;
}

// What the fight hotkeys, the game view's typing and editing and the menus' letters need is
// never a shortcut.
TEST(Keyboard, KeysTheGameAndTheMenusNeedAreRefused) {
    const QKeySequence refused[] = {
        QKeySequence(Qt::Key_F1),
        QKeySequence(Qt::Key_F3),
        QKeySequence(Qt::Key_Tab),
        QKeySequence(Qt::Key_Pause),
        QKeySequence(Qt::CTRL | Qt::Key_F2),
        QKeySequence(Qt::Key_Escape),
        QKeySequence(Qt::Key_Return),
        QKeySequence(Qt::Key_A),
        QKeySequence(Qt::SHIFT | Qt::Key_A),
        QKeySequence(Qt::Key_F9),
        QKeySequence(Qt::ALT | Qt::Key_A),
        QKeySequence(Qt::ALT | Qt::Key_5),
        QKeySequence(Qt::CTRL | Qt::Key_C),
        QKeySequence(Qt::CTRL | Qt::Key_V),
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_L),
    };
    for (const QKeySequence& k : refused)
        EXPECT_NE(KeyBindings::ReservedBy(k), QString()) << k.toString().toStdString();
    const QKeySequence allowed[] = {
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J),
        QKeySequence(Qt::CTRL | Qt::Key_F9),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P),
        QKeySequence(Qt::ALT | Qt::Key_F9),
    };
    for (const QKeySequence& k : allowed)
        EXPECT_EQ(KeyBindings::ReservedBy(k), QString()) << k.toString().toStdString();
}

// The list of keys driven from the keyboard: a key another entry holds is refused, naming it;
// a free one is kept in settings.ini, works at once and shows in the tooltip.
TEST(Keyboard, TheListOfKeysRefusesAClashNamingItAndKeepsANewKey) {
    ShownProgram p;
    p.Press(p.form.Keys().KeysOf(p.Row("ViewKeys")).front());
    KeysPanel* list = p.form.KeysList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), list->List());
    // Down to "Фразы", the toolbar's second entry.
    ASSERT_EQ(list->List()->currentItem()->text(0), QStringLiteral("Обновить"));
    p.Press(Qt::Key_Down);
    ASSERT_EQ(list->List()->currentItem()->text(0), QStringLiteral("Фразы"));
    p.Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list->Field());

    // The key of "Обновить": refused, named, nothing kept.
    p.Press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    p.Press(Qt::Key_Return);
    EXPECT_TRUE(list->Status()->text().contains(QStringLiteral("«Обновить»")))
        << list->Status()->text().toStdString();
    EXPECT_EQ(p.form.Context().settingsModel.Value("keys/phrases"), "Ctrl+Shift+F");
    // A game key: refused.
    p.Press(Qt::Key_F2);
    p.Press(Qt::Key_Return);
    EXPECT_TRUE(list->Status()->text().contains(QStringLiteral("клавиша боя")))
        << list->Status()->text().toStdString();

    p.Press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    p.Press(Qt::Key_Return);
    EXPECT_EQ(p.form.Context().settingsModel.Value("keys/phrases"), "Ctrl+Shift+U");
    const QSettings file(p.tmp.path() + "/settings.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("keys/phrases").toString(), QStringLiteral("Ctrl+Shift+U"));
    EXPECT_TRUE(
        ToolbarLabel(p.form, "XPLabel6")->toolTip().contains(QStringLiteral("Ctrl+Shift+U")));
    EXPECT_EQ(list->List()->currentItem()->text(1), QStringLiteral("Ctrl+Shift+U"));
    p.Press(Qt::Key_Escape);
    ASSERT_FALSE(list->isVisible());

    // The old key is free now; the new one opens the phrases.
    p.Press(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    EXPECT_EQ(p.ShownPanel(), nullptr);
    p.Press(QKeySequence(QStringLiteral("Ctrl+Shift+U")));
    ASSERT_NE(p.ShownPanel(), nullptr);
    EXPECT_EQ(p.ShownPanel()->objectName(), QStringLiteral("PanelFr"));
}

// settings.ini edited by hand: a key that cannot be parsed, a game key, or one an earlier
// entry already has is that entry's default; a good one is taken.
TEST(Keyboard, KeysFromSettingsIniThatCannotBeUsedAreTheDefaults) {
    QTemporaryDir tmp;
    {
        QSettings file(tmp.path() + "/settings.ini", QSettings::IniFormat);
        file.setValue("keys/phrases", "Ctrl+Shift+R");  // the refresh's
        file.setValue("keys/hpTimer", "F1");
        file.setValue("keys/putOn", "Bogus+Thing");
        file.setValue("keys/takeOff", "Ctrl+Alt+Y");
        file.setValue("keys/online", "");
    }
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    const struct {
        const char* entry;
        QString keys;
    } cases[] = {
        {"XPLabel6", QStringLiteral("Ctrl+Shift+F")},
        {"LabelTimer", QStringLiteral("Ctrl+Shift+T")},
        {"XPLabel13", QStringLiteral("Ctrl+Shift+B")},
        {"XPLabel5", QStringLiteral("Ctrl+Alt+Y")},
        {"XPLabel7", QString()},
    };
    for (const auto& c : cases) {
        const QList<QKeySequence> keys = form.Keys().KeysOf(*FindShortcutRow(c.entry));
        EXPECT_EQ(keys.isEmpty() ? QString() : keys.front().toString(), c.keys) << c.entry;
    }
}
