// The one clickable label of the program: toolbar and panel links, the phrase rows, the colour
// squares and the backpack entries are all this piece.
#pragma once

#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    struct Options {
        bool hover;     // the caption turns navy under the mouse (HoverOn/HoverOff)
        bool ownPress;  // a press is the label's own, so it never starts a drag of its panel
    };

    ClickLabel(QWidget* parent, const char* objectName, const QString& caption, bool hover = true);
    ClickLabel(QWidget* parent, const char* objectName, const QString& caption, Options options);

signals:
    void clicked();
    void rightClicked(const QPoint& globalPos);
    void entered();
    void left();

protected:
    // Reached by Tab like a button: Enter or Space is a click.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Options m_options;
};

void HoverOn(QLabel* label);
void HoverOff(QLabel* label);
