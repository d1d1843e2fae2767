// A window's size and position kept in settings.ini (window/geometry, w2/geometry).
#pragma once

#include <string>

class QWidget;

// Puts `window` where `stored` says, on a screen that exists now; false, the window untouched,
// when `stored` is no geometry (empty at a first start) or there is no screen.
bool RestoreWindowGeometry(QWidget* window, const std::string& stored);
// The window's size and position out of the maximised state, as RestoreWindowGeometry reads it.
[[nodiscard]] std::string WindowGeometryText(const QWidget* window);
