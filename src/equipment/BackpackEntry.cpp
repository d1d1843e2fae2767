#include "equipment/BackpackEntry.h"

#include <QPainter>

namespace {

const QColor kSkyBlue(166, 202, 240);

}  // namespace

// Black caption, navy under the mouse; a press is the entry's own, so it never drags the panel.
BackpackEntry::BackpackEntry(QWidget* parent, const char* objectName, int top)
    : ClickLabel(parent, objectName, QString(), Options{/*hover=*/true, /*ownPress=*/true}) {
    setGeometry(5, top, kWidth, kHeight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(3);
    setTextFormat(Qt::PlainText);
}

void BackpackEntry::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kSkyBlue);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
