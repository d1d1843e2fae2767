// TimerEsc: the hotkey poll. While it is on, a poll runs every kIntervalMs — but only while one
// of the watched keys is held in one of the program's windows, so an idle program costs no
// CPU. The keys held are known from the application's own key events; when the window they were
// pressed in loses the focus, or the application does, every held key counts as released.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <functional>

class HotkeyTimer : public QObject {
    Q_OBJECT
public:
    // The classic system delivered its 1 ms timer at its own resolution, about 15.6 ms: a
    // real 1 ms poll would repeat a held key's action sixteen times as often.
    static constexpr int kIntervalMs = 16;

    explicit HotkeyTimer(QObject* parent = nullptr);

    void SetEnabled(bool on);
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    [[nodiscard]] bool IsKeyDown(int qtKey) const { return m_held.contains(qtKey); }
    // Keys whose holding runs the poll.
    void Watch(int qtKey) {
        if (!m_watched.contains(qtKey))
            m_watched.append(qtKey);
    }

    [[nodiscard]] bool IsTicking() const { return m_timer.isActive(); }
    // A press of a watched key that `ignore` says is another control's (Tab moving through a
    // panel) is not held.
    void SetIgnored(std::function<bool(QObject* receiver, int qtKey)> ignore) {
        m_ignored = std::move(ignore);
    }

signals:
    // Every tick (TimerEscTimer), once for each watched key held, in the order they were watched.
    void KeyHeld(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReleaseAll();
    void Update();
    void Tick();

    bool m_enabled = false;
    QList<int> m_watched;
    QSet<int> m_held;
    QHash<int, quint64> m_pressTime;  // of the press that last made each key held
    QPointer<QWindow> m_keysWindow;   // where the held keys were pressed
    QPointer<QWindow> m_focusWindow;  // the application's focus window
    QTimer m_timer;
    std::function<bool(QObject*, int)> m_ignored;
};
