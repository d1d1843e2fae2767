/*
 * Parsing and the choice of screen are left to the placement functions; the code here lists Qt's
 * screens for them and applies the result to the window.
 */
#include "app/WindowGeometry.h"

#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool RestoreWindowGeometry(QWidget* window, const std::string& stored) {
    const std::optional<placement::Rect> saved = placement::ParseGeometry(stored);
    if (!saved)
        return false;
    std::vector<placement::Rect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because PlaceOnScreens falls back on the first entry; the loop
    // below skips it so that it is not listed twice.
    if (primary) {
        const QRect a = primary->availableGeometry();
        screens.push_back({a.x(), a.y(), a.width(), a.height()});
    }
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) {
            const QRect a = screen->availableGeometry();
            screens.push_back({a.x(), a.y(), a.width(), a.height()});
        }
    const std::optional<placement::Rect> r = placement::PlaceOnScreens(*saved, screens);
    if (!r)
        return false;
    window->setGeometry(r->x, r->y, r->width, r->height);
    return true;
}

std::string WindowGeometryText(const QWidget* window) {
    // For a maximised window normalGeometry holds the size it returns to; geometry stands in when
    // that is not a valid rectangle.
    const QRect g =
        window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    return placement::GeometryText({g.x(), g.y(), g.width(), g.height()});
}
