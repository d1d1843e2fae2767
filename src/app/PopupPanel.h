// The pop-up panel every feature uses: the panel colour and border, dragged by its body.
#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>

// Panel colour of every pop-up panel: red 224, green 224, blue 226.
inline constexpr int kPanelRed = 224, kPanelGreen = 224, kPanelBlue = 226;

class PopupPanel : public QFrame {
    Q_OBJECT
public:
    // `movable`: a mouse press on the panel's own surface starts a drag (DragPanel).
    PopupPanel(QWidget* parent, const char* objectName, int width, int height, bool movable = true);

    // Shows the panel if hidden, hides it if shown.
    void Toggle();

    // What Enter presses when the focus is on none of the panel's fields (a button or a
    // clickable label); unset, the panel's only push button besides its close box "X".
    void SetMainButton(QWidget* button) { m_mainButton = button; }
    [[nodiscard]] QWidget* MainButton() const;
    // The controls Tab reaches, in reading order: row by row from the top, left to right.
    [[nodiscard]] QList<QWidget*> ReadingOrder() const;

signals:
    void Shown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab goes round the panel's own controls and stays in the panel.
    bool focusNextPrevChild(bool next) override;

private:
    bool m_movable;
    QPointer<QWidget> m_mainButton;
    bool m_dragging = false;
    QPoint m_grab;
};

// Drags `panel` with the mouse inside its parent until the button is released; the panel stays
// where it was released, inside the parent.
void DragPanel(QWidget* panel, const QPoint& grabOffset, const QPoint& parentPos);
