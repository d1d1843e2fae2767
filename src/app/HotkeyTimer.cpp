#include "app/HotkeyTimer.h"

#include <QApplication>
#include <QKeyEvent>

HotkeyTimer::HotkeyTimer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &HotkeyTimer::Tick);
    qApp->installEventFilter(this);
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
            if (m_watched.contains(key->key()) && !m_held.contains(key->key())) {
                m_held.insert(key->key());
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
            if (!m_held.isEmpty()) {
                m_held.clear();
                Update();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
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
