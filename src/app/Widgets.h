// Small building blocks shared by every panel: the pop-up panel that can be dragged by its body,
// and the clickable text label that turns navy under the mouse.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPoint>

#include <algorithm>

class QPushButton;
class QGroupBox;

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

// A menu caption that shows `text` as it is ("&" is no mnemonic).
[[nodiscard]] QString MenuCaption(const QString& text);

// The panels' geometry is the classic one, laid out for an 8-point interface font.
void UseClassicFont(QWidget* window);

// A push button with the given object name, caption and geometry.
QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h);
QGroupBox* MakeGroupBox(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h);
