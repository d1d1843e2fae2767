#include "app/HotkeyTimer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The top-level window an event receiver belongs to.
QWindow* WindowOf(QObject* receiver) {
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window()->windowHandle();
    return qobject_cast<QWindow*>(receiver);
}

}  // namespace

HotkeyTimer::HotkeyTimer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HotkeyTimer::Tick);
    qApp->installEventFilter(this);
    // A key held while its window loses the focus may be released where no event of ours reports
    // it (the window manager, another program): count it as released then.
    m_focusWindow = QGuiApplication::focusWindow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        const bool keysWindowLost = m_focusWindow && m_focusWindow == m_keysWindow;
        m_focusWindow = focus;
        if (keysWindowLost && focus != m_keysWindow)
            ReleaseAll();
    });
}

void HotkeyTimer::SetEnabled(bool on) {
    m_enabled = on;
    Update();
}

bool HotkeyTimer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The browser engine hands a key it did not use back to the view's parents, later
            // and with the press's own time: such a copy, coming after the release went to
            // another window, must not count the key as held again.
            const quint64 time = key->timestamp();
            if (m_watched.contains(key->key()) && !m_held.contains(key->key()) &&
                (time == 0 || m_pressTime.value(key->key()) != time) &&
                !(m_ignored && m_ignored(watched, key->key()))) {
                m_held.insert(key->key());
                m_pressTime.insert(key->key(), time);
                m_keysWindow = WindowOf(watched);
                Update();
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && m_held.remove(key->key()))
                Update();
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Keys released outside our windows are never reported: forget them.
            ReleaseAll();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void HotkeyTimer::ReleaseAll() {
    if (!m_held.isEmpty()) {
        m_held.clear();
        Update();
    }
}

void HotkeyTimer::Update() {
    const bool tick = m_enabled && !m_held.isEmpty();
    if (tick && !m_timer.isActive())
        m_timer.start();
    if (!tick && m_timer.isActive())
        m_timer.stop();
}

void HotkeyTimer::Tick() {
    const QList<int> watched = m_watched;  // a handler may watch more keys
    for (int key : watched)
        if (m_held.contains(key))
            emit KeyHeld(key);
}
