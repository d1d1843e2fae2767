// The clickable text label that turns navy under the mouse.
#pragma once

#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    // `hover`: the label turns navy under the mouse (HoverOn/HoverOff).
    ClickLabel(QWidget* parent, const char* objectName, const QString& caption, bool hover = true);

signals:
    void clicked();
    void rightClicked(const QPoint& globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover;
};

void HoverOn(QLabel* label);
void HoverOff(QLabel* label);
