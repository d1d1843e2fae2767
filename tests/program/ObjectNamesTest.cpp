// Within each window the wired program makes, no two controls, actions, menus or timers share an
// object name: tests, accessibility tools and a search for a control's name each find one thing.
#include "app/MainWindow.h"
#include "support/WiredProgram.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHash>
#include <QWidget>

namespace {

// The window an object belongs to: a pop-up menu counts as part of the window that owns it.
QWidget* WindowOf(const QObject* o) {
    const QObject* p = o;
    while (p != nullptr && !p->isWidgetType())
        p = p->parent();
    if (p == nullptr)
        return nullptr;
    QWidget* w = static_cast<const QWidget*>(p)->window();
    while (w->windowType() == Qt::Popup && w->parentWidget() != nullptr)
        w = w->parentWidget()->window();
    return w;
}

}  // namespace

TEST(ObjectNames, UniqueWithinEveryWindowOfTheWiredProgram) {
    WiredProgram program;

    int windows = 0, named = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (WindowOf(top) != top)
            continue;  // a pop-up menu is walked with the window that owns it
        ++windows;
        QHash<QString, QString> seen;  // object name -> class of its first holder
        for (const QObject* o : top->findChildren<QObject*>()) {
            if (WindowOf(o) != top)
                continue;  // a window of its own (W2 is owned by the main window)
            const QString name = o->objectName();
            // Qt's own parts (qt_spinbox_lineedit …) repeat inside every control of their kind.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            ++named;
            const auto first = seen.constFind(name);
            EXPECT_TRUE(first == seen.constEnd())
                << top->objectName().toStdString() << ": \"" << name.toStdString() << "\" names a "
                << (first == seen.constEnd() ? "" : first->toStdString()) << " and a "
                << o->metaObject()->className();
            seen.insert(name, QString::fromLatin1(o->metaObject()->className()));
        }
    }
    EXPECT_GE(windows, 2);  // the main window and W2
    EXPECT_GT(named, 200);  // the panels of every feature were really walked
}
