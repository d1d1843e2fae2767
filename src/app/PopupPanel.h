// The pop-up panel every feature uses: the panel colour and border, dragged by its body.
#pragma once

#include <QFrame>
#include <QPoint>

// Panel colour of every pop-up panel: red 224, green 224, blue 226.
inline constexpr int kPanelRed = 224, kPanelGreen = 224, kPanelBlue = 226;

class PopupPanel : public QFrame {
    Q_OBJECT
public:
    // `movable`: a mouse press on the panel's own surface starts a drag (DragPanel).
    PopupPanel(QWidget* parent, const char* objectName, int width, int height, bool movable = true);

    // Shows the panel if hidden, hides it if shown.
    void Toggle();

signals:
    void Shown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_movable;
    bool m_dragging = false;
    QPoint m_grab;
};

// Drags `panel` with the mouse inside its parent until the button is released; the panel stays
// where it was released, inside the parent.
void DragPanel(QWidget* panel, const QPoint& grabOffset, const QPoint& parentPos);
