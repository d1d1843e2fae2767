/*
 * Builds and adjusts plain Qt widgets, and lets code react to another object's events without
 * subclassing it. The Make functions hand the new widget to the given parent, which then owns it.
 * WatchEvent hangs an EventWatcher on the watched object, where it works as a Qt event filter and
 * lives as that object's child.
 */
#include "app/Controls.h"

#include <QGroupBox>
#include <QPushButton>

QString MenuCaption(const QString& text) {
    QString caption = text;
    // Qt draws "&&" as a single "&", so "A&B" is passed on as "A&&B" and shows as "A&B".
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void BringToFront(QWidget& window) {
    // show() alone leaves a minimised window minimised. Clearing just this flag keeps the others,
    // such as maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void UseClassicFont(QWidget* window) {
    QFont f = window->font();
    f.setPointSizeF(8);
    window->setFont(f);
}

QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setGeometry(x, y, w, h);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(objectName));
    g->setGeometry(x, y, w, h);
    SetGroupBoxTitle(g, caption);
    return g;
}

void SetGroupBoxTitle(QGroupBox* box, const QString& caption) {
    box->setTitle(caption);
    box->setAccessibleName(caption);
}

namespace {

class EventWatcher : public QObject {
public:
    EventWatcher(QObject& watched, QEvent::Type type, std::function<void()> react, bool once)
        : QObject(&watched), m_type(type), m_react(std::move(react)), m_once(once) {
        watched.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != m_type || m_done)
            return false;
        // m_done is set before m_react runs, so a matching event that m_react itself causes is
        // ignored. The deletion is deferred because this filter is still running.
        if (m_once) {
            m_done = true;
            deleteLater();
        }
        m_react();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_react;
    bool m_once;
    bool m_done = false;
};

}  // namespace

void WatchEvent(QObject& watched, QEvent::Type type, std::function<void()> react,
                EventWatch watch) {
    new EventWatcher(watched, type, std::move(react), watch == EventWatch::First);
}
