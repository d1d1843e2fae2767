/*
 * Scales a panel and the widgets inside it by a factor, working from sizes at 100 % kept as
 * dynamic properties on the widgets themselves. Scale captures that base once per widget and then
 * computes each new geometry from it, so rounding errors do not add up over repeated scalings.
 * Between scalings an event filter notices moves and resizes made by other code, and Rebase turns
 * them into new base values. The m_applying flag tells the filter which changes are the scaler's
 * own.
 */
#include "app/PanelScaler.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <cmath>

namespace {

// Dynamic properties of a scaled widget.
constexpr const char* kBaseRect = "panelScaleBaseRect";
constexpr const char* kBaseFont = "panelScaleBaseFont";    // point size (negative: pixel size)
// A width of -1 means that only the height is fixed.
constexpr const char* kBaseFixed = "panelScaleBaseFixed";  // fixed size, when it has one
// A widget whose geometry differs from this was moved or resized by other code.
constexpr const char* kApplied = "panelScaleApplied";      // the geometry last given
constexpr const char* kFactor = "panelScaleFactor";
constexpr const char* kRoot = "panelScaleRoot";

int Scaled(int v, double f) {
    return int(std::lround(v * f));
}

// Edges scaled, so neighbours that touch at 100 % touch at any size.
QRect ScaledRect(const QRect& r, double f) {
    // For x = 3, width 3 at 1.5 the edges 4.5 and 9 become 5 and 9, so the width is 4. Scaling the
    // width by itself would give 5 and overlap a neighbour starting at 9.
    const int left = Scaled(r.x(), f), top = Scaled(r.y(), f);
    return QRect(left, top, Scaled(r.x() + r.width(), f) - left,
                 Scaled(r.y() + r.height(), f) - top);
}

bool PlacedByLayout(const QWidget& w) {
    const QWidget* parent = w.parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(&w) >= 0;
}

}  // namespace

double PanelScaler::FactorOf(const QWidget& root) {
    const QVariant f = root.property(kFactor);
    return f.isValid() ? f.toDouble() : 1.0;
}

bool PanelScaler::IsScaled(const QWidget& root) {
    return root.property(kBaseRect).isValid();
}

// The size at 100 %; a widget not captured yet is taken to be at 100 % now.
QSize PanelScaler::BaseSize(QWidget& root) {
    const QVariant r = root.property(kBaseRect);
    return r.isValid() ? r.toRect().size() : root.size();
}

// Records a widget's values only once; a second capture would take scaled sizes for the base.
void PanelScaler::Capture(QWidget& w, bool isRoot) {
    if (w.property(kBaseRect).isValid())
        return;
    w.setProperty(kBaseRect, w.geometry());
    // Other widgets inherit their font, so they follow the scaled font of an ancestor and must not
    // be scaled again.
    if (isRoot || w.testAttribute(Qt::WA_SetFont)) {
        const QFont f = w.font();
        w.setProperty(kBaseFont, f.pointSizeF() > 0 ? f.pointSizeF() : -double(f.pixelSize()));
    }
    if (w.minimumSize() == w.maximumSize())
        w.setProperty(kBaseFixed, w.minimumSize());
    else if (w.minimumHeight() == w.maximumHeight())
        w.setProperty(kBaseFixed, QSize(-1, w.minimumHeight()));
    if (isRoot)
        w.setProperty(kRoot, true);
    w.installEventFilter(this);
}

// The fixed size is changed before the geometry, because Qt holds setGeometry to the minimum and
// maximum size and the old limits would win.
void PanelScaler::Place(QWidget& w, double factor, bool isRoot) {
    w.setProperty(kFactor, factor);
    if (const QVariant base = w.property(kBaseFont); base.isValid()) {
        QFont f = w.font();
        const double size = base.toDouble();
        if (size > 0)
            f.setPointSizeF(size * factor);
        else
            f.setPixelSize(std::max(1, Scaled(int(-size), factor)));
        w.setFont(f);
    }
    if (const QVariant fixed = w.property(kBaseFixed); fixed.isValid()) {
        const QSize s = fixed.toSize();
        if (s.width() >= 0)
            w.setFixedWidth(Scaled(s.width(), factor));
        w.setFixedHeight(Scaled(s.height(), factor));
    }
    // The layout decides this widget's geometry, so only its font and fixed size are scaled.
    if (PlacedByLayout(w))
        return;
    const QRect base = w.property(kBaseRect).toRect();
    QRect r = ScaledRect(base, factor);
    // A root keeps its present position; only its size follows the factor.
    if (isRoot)
        r.moveTopLeft(w.pos());
    // Stored before the move, so that Rebase finds no difference when the resulting events arrive,
    // even if a hidden widget gets them only when shown.
    w.setProperty(kApplied, r);
    w.setGeometry(r);
}

// `factor` must be above zero, since Rebase divides by it. Child widgets that are windows of their
// own are left out.
void PanelScaler::Scale(QWidget& root, double factor) {
    const QList<QWidget*> inside = root.findChildren<QWidget*>();
    // What the parts' own code moved since the last scaling counts first.
    Rebase(root);
    // This has to come before the new factor is stored, as the geometries on screen were made with
    // the old one.
    for (QWidget* w : inside)
        if (!w->isWindow())
            Rebase(*w);
    m_applying = true;
    Capture(root, true);
    // All parts are captured before the first is placed, so no placement can alter a base still to
    // be read.
    for (QWidget* w : inside)
        if (!w->isWindow())
            Capture(*w, false);
    root.setProperty(kFactor, factor);
    for (QWidget* w : inside)
        if (!w->isWindow())
            Place(*w, factor, false);
    m_applying = false;
    // The root last: what its own code lays out when it changes size (in sizes at 100 %)
    // counts over the sizes given before.
    Place(root, factor, true);
}

// Turns a change made by other code into a new base, then applies the factor to it. At 1.5, a part
// with base x 10 and width 80 stands at 15 with width 120; when code sets the width to 100, the
// base width becomes 100 and the part is widened to 150.
void PanelScaler::Rebase(QWidget& w) {
    if (PlacedByLayout(w) || !w.property(kApplied).isValid())
        return;
    const QRect applied = w.property(kApplied).toRect();
    const QRect now = w.geometry();
    if (now == applied)
        return;
    const bool isRoot = w.property(kRoot).toBool();
    const double f = FactorOf(w);
    QRect base = w.property(kBaseRect).toRect();
    const QPoint baseTopLeft = base.topLeft();
    // Here the size is divided back instead: 120 by 30 at 1.5 gives a base of 80 by 20.
    if (now.size() != applied.size() && now.size() == w.sizeHint()) {
        // Sized to its text, in the scaled font already.
        base.setSize(QSize(int(std::lround(now.width() / f)), int(std::lround(now.height() / f))));
    } else {
        // Axis by axis: a value the code read back from the widget is the scaled one.
        if (now.width() != applied.width())
            base.setWidth(now.width());
        if (now.height() != applied.height())
            base.setHeight(now.height());
    }
    base.moveTopLeft(baseTopLeft);
    if (!isRoot) {
        if (now.x() != applied.x())
            base.moveLeft(now.x());
        if (now.y() != applied.y())
            base.moveTop(now.y());
    }
    w.setProperty(kBaseRect, base);
    QRect r = ScaledRect(base, f);
    if (isRoot)
        r.moveTopLeft(now.topLeft());
    // Keeps the exact hinted size, which rounding could miss: 100 / 1.5 gives a base of 67, and 67
    // scales back to 101.
    if (now.size() == w.sizeHint())
        r.setSize(now.size());
    w.setProperty(kApplied, r);
    if (r != now) {
        // The former value is put back, so a call made while the flag is set leaves it set.
        const bool was = m_applying;
        m_applying = true;
        w.setGeometry(r);
        m_applying = was;
    }
}

// Only Capture installs this filter, and only on widgets, so the cast holds. Returning false lets
// the widget handle the event as usual.
bool PanelScaler::eventFilter(QObject* watched, QEvent* event) {
    if (!m_applying && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        Rebase(*static_cast<QWidget*>(watched));
    return false;
}
