#include "app/PopupPanel.h"

#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

PopupPanel::PopupPanel(QWidget* parent, const char* objectName, int width, int height, bool movable)
    : QFrame(parent), m_movable(movable) {
    setObjectName(QLatin1String(objectName));
    resize(width, height);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(kPanelRed, kPanelGreen, kPanelBlue));
    setPalette(pal);
    hide();
}

void PopupPanel::Toggle() {
    if (!isHidden()) {
        hide();
    } else {
        show();
        raise();
    }
}

void PopupPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    emit Shown();
}

void PopupPanel::mousePressEvent(QMouseEvent* event) {
    if (m_movable && event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_grab = event->position().toPoint();
        raise();
    }
    QFrame::mousePressEvent(event);
}

void PopupPanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && parentWidget())
        DragPanel(this, m_grab, parentWidget()->mapFromGlobal(event->globalPosition().toPoint()));
    QFrame::mouseMoveEvent(event);
}

void PopupPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void DragPanel(QWidget* panel, const QPoint& grabOffset, const QPoint& parentPos) {
    QWidget* parent = panel->parentWidget();
    if (!parent)
        return;
    QPoint top = parentPos - grabOffset;
    top.setX(std::clamp(top.x(), 0, std::max(0, parent->width() - panel->width())));
    top.setY(std::clamp(top.y(), 0, std::max(0, parent->height() - panel->height())));
    panel->move(top);
}
