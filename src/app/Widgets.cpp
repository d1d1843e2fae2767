/*
 * Mouse events become panel drags and label clicks here. A left press on a movable panel stores
 * the grabbed point, each move hands it to DragPanel with the cursor's place in the parent, and a
 * release ends the drag. ClickLabel reports clicks on release and changes colour through HoverOn
 * and HoverOff. The event handlers also pass their event on to the base class.
 */
#include "app/Widgets.h"

#include <QEnterEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

PopupPanel::PopupPanel(QWidget* parent, const char* objectName, int width, int height, bool movable)
    : QFrame(parent), m_movable(movable) {
    setObjectName(QLatin1String(objectName));
    resize(width, height);
    setFrameShape(QFrame::Box);
    // A child widget does not paint its background by default, so the colour set below would not
    // show without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(kPanelRed, kPanelGreen, kPanelBlue));
    setPalette(pal);
    // An explicit hide keeps the panel closed when its parent is shown; Qt would otherwise show it
    // along with the parent.
    hide();
}

void PopupPanel::Toggle() {
    // isHidden looks at the panel's own state, so an open panel in a window that is not on screen
    // still counts as open.
    if (!isHidden()) {
        hide();
    } else {
        show();
        raise();
    }
}

void PopupPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Sent for each show event, so also when the window around an open panel is shown again, not
    // just after Toggle.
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
    // Keeps the grabbed point under the cursor: grabbed at (10, 5) with the cursor at (110, 45),
    // the panel's corner goes to (100, 40).
    QPoint top = parentPos - grabOffset;
    // A panel 300 wide in a parent 800 wide may have x from 0 to 500. For a panel wider than its
    // parent the inner max keeps the range valid, and x is 0.
    top.setX(std::clamp(top.x(), 0, std::max(0, parent->width() - panel->width())));
    top.setY(std::clamp(top.y(), 0, std::max(0, parent->height() - panel->height())));
    panel->move(top);
}

ClickLabel::ClickLabel(QWidget* parent, const char* objectName, const QString& caption, bool hover)
    : QLabel(caption, parent), m_hover(hover) {
    setObjectName(QLatin1String(objectName));
    setCursor(Qt::PointingHandCursor);
    HoverOff(this);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that got the press, even with the cursor elsewhere;
    // leaving the label before letting go therefore cancels the click.
    if (rect().contains(event->position().toPoint())) {
        if (event->button() == Qt::LeftButton)
            emit clicked();
        if (event->button() == Qt::RightButton)
            emit rightClicked(event->globalPosition().toPoint());
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::enterEvent(QEnterEvent* event) {
    if (m_hover)
        HoverOn(this);
    QLabel::enterEvent(event);
}

void ClickLabel::leaveEvent(QEvent* event) {
    if (m_hover)
        HoverOff(this);
    QLabel::leaveEvent(event);
}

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

QString MenuCaption(const QString& text) {
    QString caption = text;
    // Qt shows a doubled ampersand as a single one, so "A & B" is passed on as "A && B".
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void UseClassicFont(QWidget* window) {
    QFont f = window->font();
    f.setPointSizeF(8);
    window->setFont(f);
}

QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h) {
    // The parent owns the button and deletes it. If the parent is already visible, the caller must
    // call show() on the button.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    b->setGeometry(x, y, w, h);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(objectName));
    g->setGeometry(x, y, w, h);
    return g;
}
