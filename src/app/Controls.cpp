#include "app/Controls.h"

#include <QGroupBox>
#include <QPushButton>

QString MenuCaption(const QString& text) {
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void BringToFront(QWidget& window) {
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
