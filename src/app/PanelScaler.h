// Makes fixed-geometry parts of the window (the pop-up panels, the toolbars) larger or smaller by
// one factor: each widget's geometry and font as it had them when first scaled are its sizes at
// 100 %. A later move or resize by the part's own code (a row of buttons placed under the
// entries shown, a panel's height) is taken as a size at 100 % too, axis by axis; a label sized
// to its text keeps that size. Children a layout places are left to it; only their fonts scale.
// The desktop's own scale factor comes on top of this, from Qt's high-DPI scaling.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class PanelScaler : public QObject {
    Q_OBJECT
public:
    explicit PanelScaler(QObject* parent) : QObject(parent) {}

    // Scales `root` and every widget inside it to `factor`; the root keeps its position.
    void Scale(QWidget& root, double factor);
    // The factor `root` was last scaled to (1 when never).
    [[nodiscard]] static double FactorOf(const QWidget& root);
    // Scaled at least once (its sizes at 100 % known).
    [[nodiscard]] static bool IsScaled(const QWidget& root);
    // The size `root` has at 100 %.
    [[nodiscard]] static QSize BaseSize(QWidget& root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Capture(QWidget& w, bool isRoot);
    void Place(QWidget& w, double factor, bool isRoot);
    void Rebase(QWidget& w);

    bool m_applying = false;
};
