// The main window's toolbar labels and menus found by their object names, as a test names them;
// a name the window does not have fails the test.
#pragma once

#include "app/ClickLabel.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>
#include <string>

// Only the main window's own: W2, a child window of it, has a toolbar and menus of its own.
inline ClickLabel* ToolbarLabel(const QMainWindow& window, const char* objectName) {
    const QWidget* toolbar =
        window.centralWidget()->findChild<QWidget*>(QStringLiteral("ToolBar1"));
    ClickLabel* label =
        toolbar ? toolbar->findChild<ClickLabel*>(QLatin1String(objectName)) : nullptr;
    if (!label)
        throw std::runtime_error(std::string("no toolbar label ") + objectName);
    return label;
}

inline QMenu* Menu(const QMainWindow& window, const char* objectName) {
    QMenu* menu =
        window.menuBar()->findChild<QMenu*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
    if (!menu)
        throw std::runtime_error(std::string("no menu ") + objectName);
    return menu;
}
