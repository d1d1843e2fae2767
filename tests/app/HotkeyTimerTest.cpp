/*
 * Checks that the hotkey timer ticks only while it is enabled and a watched key is down. The timer
 * is never given a window, so it has to notice key events sent to whichever widget gets them.
 * Events are sent by hand or through QTest, and the tests then read the timer's state or count its
 * signals.
 */
#include "app/HotkeyTimer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <functional>

TEST(HotkeyTimer, PollsOnlyWhileAWatchedKeyIsHeld) {
    QWidget window;
    HotkeyTimer timer;
    timer.Watch(Qt::Key_Tab);
    int polls = 0;
    QObject::connect(&timer, &HotkeyTimer::KeyHeld, [&](int key) {
        EXPECT_EQ(key, Qt::Key_Tab);
        ++polls;
    });

    timer.SetEnabled(true);
    EXPECT_FALSE(timer.IsTicking());  // idle: no timer runs at all

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_TRUE(timer.IsKeyDown(Qt::Key_Tab));
    EXPECT_TRUE(timer.IsTicking());
    EXPECT_TRUE(WaitUntil([&] { return polls > 3; }, 2000));
    // About every 16 ms, as the classic timer came: not every millisecond.
    polls = 0;
    // At 16 ms a tick, 320 ms gives about 20 polls; 25 leaves slack. With only an upper bound, a
    // slow machine cannot fail this.
    QTest::qWait(320);
    EXPECT_LE(polls, 25);

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    EXPECT_FALSE(timer.IsTicking());

    // Switched off, a held key does not poll.
    timer.SetEnabled(false);
    // The press arrives while the timer is off, yet enabling it below starts the ticking: key
    // state is tracked even when disabled.
    QApplication::sendEvent(&window, &press);
    EXPECT_FALSE(timer.IsTicking());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsTicking());
    QApplication::sendEvent(&window, &release);
    // An unwatched key pressed after the release must not start the ticking again.
    QApplication::sendEvent(&window, &other);
    EXPECT_FALSE(timer.IsTicking());
}

TEST(HotkeyTimer, AHeldKeyCountsAsReleasedWhereverTheReleaseGoes) {
    struct Case {
        const char* what;
        std::function<void(QWidget& other)> after;  // after the press in the first window
    } const cases[] = {
        {"released in another window",
         [](QWidget& other) {
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
             QApplication::sendEvent(&other, &release);
         }},
        {"another window takes the focus",
         [](QWidget& other) {
             other.show();
             other.activateWindow();
             // A failed ASSERT here leaves only the lambda; the checks after the call still run.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"the application loses the focus",
         [](QWidget&) {
             QEvent deactivate(QEvent::ApplicationDeactivate);
             QApplication::sendEvent(qApp, &deactivate);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window, other;
        HotkeyTimer timer;
        timer.Watch(Qt::Key_Tab);
        timer.SetEnabled(true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyPress(window.windowHandle(), Qt::Key_Tab);
        // Without this, a press that never arrived would let both checks below pass for nothing.
        ASSERT_TRUE(timer.IsTicking());

        c.after(other);
        EXPECT_FALSE(timer.IsKeyDown(Qt::Key_Tab));
        EXPECT_FALSE(timer.IsTicking());
    }
}
