#include "app/HotkeyTimer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
    EXPECT_FALSE(timer.IsTicking());

    // Switched off, a held key does not poll.
    timer.SetEnabled(false);
    QApplication::sendEvent(&window, &press);
    EXPECT_FALSE(timer.IsTicking());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsTicking());
    QApplication::sendEvent(&window, &release);
    QApplication::sendEvent(&window, &other);
    EXPECT_FALSE(timer.IsTicking());
}
