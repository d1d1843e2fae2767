/*
 * Makes a label act as a button for mouse and keyboard. A left click and Enter or Space end in the
 * same clicked signal, while a right click reports its screen position. With the hover option on,
 * pointer and focus events switch the text colour through the two free functions at the end.
 */
#include "app/ClickLabel.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

ClickLabel::ClickLabel(QWidget* parent, const char* objectName, const QString& caption, bool hover)
    : ClickLabel(parent, objectName, caption, Options{hover, false}) {}

ClickLabel::ClickLabel(QWidget* parent, const char* objectName, const QString& caption,
                       Options options)
    : QLabel(caption, parent), m_options(options) {
    setObjectName(QLatin1String(objectName));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click leaves the focus where it was (in the game view).
    setFocusPolicy(Qt::TabFocus);
    // Sets the resting colour even without the hover option, since the event handlers then never
    // touch it.
    HoverOff(this);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With Ctrl or Alt held the key goes on to QLabel, so such combinations do not count as a
    // click; Shift makes no difference.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::focusInEvent(QFocusEvent* event) {
    if (m_options.hover)
        HoverOn(this);
    QLabel::focusInEvent(event);
}

void ClickLabel::focusOutEvent(QFocusEvent* event) {
    // While the pointer is still over the label the colour stays, and leaveEvent resets it later.
    if (m_options.hover && !underMouse())
        HoverOff(this);
    QLabel::focusOutEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    // The text is painted first so that the focus frame lies on top of it.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter p(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // initFrom does not fill this field, so it is set separately.
    focus.backgroundColor = palette().color(QPalette::Window);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // An accepted press stops here instead of travelling on to the parent widget.
    if (m_options.ownPress)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the pressed widget even when the pointer has moved off, so dragging
    // away cancels the click: on a label 80 pixels wide, x = 79 counts and x = 80 does not.
    if (rect().contains(event->position().toPoint())) {
        if (event->button() == Qt::LeftButton)
            emit clicked();
        if (event->button() == Qt::RightButton)
            emit rightClicked(event->globalPosition().toPoint());
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::enterEvent(QEnterEvent* event) {
    if (m_options.hover)
        HoverOn(this);
    emit entered();
    QLabel::enterEvent(event);
}

void ClickLabel::leaveEvent(QEvent* event) {
    if (m_options.hover)
        HoverOff(this);
    emit left();
    QLabel::leaveEvent(event);
}

// Changes one colour in a copy of the palette, leaving the label's other colours as they were.
void HoverOn(QLabel* label) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(pal);
}

void HoverOff(QLabel* label) {
    // The desktop colour of the classic scheme: black on the toolbar's light panel.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    label->setPalette(pal);
}
