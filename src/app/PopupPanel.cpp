/*
 * Gives a frame of set size its colour, its show and hide switch, dragging by the mouse and a Tab
 * ring of its own. A press records the grab point, each move hands it to DragPanel with the
 * pointer in the parent's coordinates, and a release ends the drag. The Tab order is worked out
 * anew from the controls' positions at each step, so controls that were moved, hidden or disabled
 * need no bookkeeping.
 */
#include "app/PopupPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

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

QWidget* PopupPanel::MainButton() const {
    // A QPointer: once the button set here is deleted it reads as null, and the search below takes
    // over.
    if (m_mainButton)
        return m_mainButton;
    // The close box "X" is never the main one.
    QList<QPushButton*> buttons;
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() != QLatin1String("X"))
            buttons.append(b);
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

QList<QWidget*> PopupPanel::ReadingOrder() const {
    QList<QWidget*> controls;
    // The search goes through nested boxes too. isVisibleTo asks whether a control would show with
    // the panel open, so the order can be had while the panel is hidden.
    for (QWidget* w : findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) &&
            !w->focusProxy() && !w->isWindow())
            controls.append(w);
    const auto at = [this](const QWidget* w) { return w->mapTo(this, QPoint()); };
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const QWidget* a, const QWidget* b) { return at(a).y() < at(b).y(); });
    // Controls whose tops are a few pixels apart stand in one row: left to right there.
    const int rowSlack = std::max(4, fontMetrics().height() / 2);
    // The slack counts from the first top of the row, so a staircase of controls does not run
    // together. With a slack of 8, tops 10, 18 and 26 give the row 10, 18 and a new row at 26.
    for (auto row = controls.begin(); row != controls.end();) {
        const int top = at(*row).y();
        auto end = row;
        while (end != controls.end() && at(*end).y() - top <= rowSlack)
            ++end;
        std::stable_sort(row, end,
                         [&](const QWidget* a, const QWidget* b) { return at(a).x() < at(b).x(); });
        row = end;
    }
    return controls;
}

bool PopupPanel::focusNextPrevChild(bool next) {
    const QList<QWidget*> controls = ReadingOrder();
    if (controls.isEmpty())
        return QFrame::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    while (focus && focus != this && !controls.contains(focus))
        focus = focus->parentWidget();
    qsizetype at = focus ? controls.indexOf(focus) : -1;
    if (at < 0)
        at = next ? controls.size() - 1 : 0;
    // Adding size - 1 steps back without a negative operand: of 3 controls, back from 0 gives (0 +
    // 2) % 3 = 2.
    const qsizetype to = (at + (next ? 1 : controls.size() - 1)) % controls.size();
    controls[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // panel wider than its parent stays at the left edge.
    top.setX(std::clamp(top.x(), 0, std::max(0, parent->width() - panel->width())));
    top.setY(std::clamp(top.y(), 0, std::max(0, parent->height() - panel->height())));
    panel->move(top);
}
