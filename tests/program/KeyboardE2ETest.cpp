// The keyboard alone with the real engine in the real main window against the emulator: from the
// game view, the login panel opens by its shortcut, the login is typed and sent with Enter; the
// mini-map opens by its shortcut and Escape gives the focus back to the game view, where the
// next shortcut still works.
#include "app/BrowserPool.h"
#include "app/KeyBindings.h"
#include "app/PopupPanel.h"
#include "browser/Browser.h"
#include "session/LoginPanel.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

QWidget* Focus() {
    return QApplication::focusWidget();
}

// The keys go where the user's would: to the widget with the focus, through the shortcut map.
void Press(const QKeySequence& keys) {
    ASSERT_NE(Focus(), nullptr);
    QTest::keySequence(Focus(), keys);
}

void Press(Qt::Key key) {
    ASSERT_NE(Focus(), nullptr);
    QTest::keyClick(Focus(), key);
}

void Type(const QString& text) {
    ASSERT_NE(Focus(), nullptr);
    QTest::keyClicks(Focus(), text);
}

bool InGameView(QWidget* view) {
    QWidget* f = Focus();
    return f && (f == view || view->isAncestorOf(f));
}

}  // namespace

TEST(KeyboardE2E, LogInAndOpenAndCloseAPanelFromTheGameViewWithTheKeyboardAlone) {
    LiveShell live;
    MainWindow& form = live.Form();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWidget* view = form.Browsers().Get(BrowserRole::GameView).View();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return InGameView(view); }, 5000));

    // "Авторизация" → "Другой..." by its key: the panel, the focus on the login's field.
    Press(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    LoginPanel* login = LoginPanel::Find(form.PanelHost());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return login->isVisible(); }, 5000));
    ASSERT_EQ(Focus(), login->LoginEdit());
    // Reached by the keyboard, the field's "Логин" is chosen whole: what is typed replaces it.
    Type(QStringLiteral("demo"));
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), login->PasswordEdit());
    Type(QStringLiteral("demo"));
    Press(Qt::Key_Return);
    ASSERT_TRUE(live.WaitForRequest("/capitalcity/enter.pl"));
    const auto enter = live.sim.RequestsTo("/capitalcity/enter.pl");
    ASSERT_FALSE(enter.empty());
    EXPECT_EQ(Param(enter.front(), "login"), "demo");

    // The mini-map by its key, Escape back to the game view.
    login->hide();
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return InGameView(view); }, 5000));
    const QKeySequence mapKeys(QStringLiteral("Ctrl+Shift+M"));
    Press(mapKeys);
    auto* map = form.PanelHost()->findChild<PopupPanel*>(QStringLiteral("PanelMap"));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return map->isVisible(); }, 5000));
    EXPECT_TRUE(map->isAncestorOf(Focus()));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(map->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return InGameView(view); }, 5000));
    // The game view has the keys again: the same shortcut opens the map once more.
    Press(mapKeys);
    EXPECT_TRUE(WaitUntil([&] { return map->isVisible(); }, 5000));
}
