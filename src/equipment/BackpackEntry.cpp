#include "equipment/BackpackEntry.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kSkyBlue(166, 202, 240);
// The caption's system colour of the classic scheme: black.
const QColor kCaption(0, 0, 0);
const QColor kNavy(0, 0, 128);

}  // namespace

BackpackEntry::BackpackEntry(QWidget* parent, const char* objectName, int top) : QLabel(parent) {
    setObjectName(QLatin1String(objectName));
    setGeometry(5, top, kWidth, kHeight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(3);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    SetCaptionColour(kCaption);
}

void BackpackEntry::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kSkyBlue);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A press on an entry is its own, so it never starts a drag of the panel.
void BackpackEntry::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void BackpackEntry::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void BackpackEntry::enterEvent(QEnterEvent* event) {
    SetCaptionColour(kNavy);
    QLabel::enterEvent(event);
}

void BackpackEntry::leaveEvent(QEvent* event) {
    SetCaptionColour(kCaption);
    QLabel::leaveEvent(event);
}

void BackpackEntry::SetCaptionColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
}
