// How the desktop knows the program: its name in captions, the window class its menu entry names
// (StartupWMClass), the menu entry itself, and the icon of every window.
#pragma once

#include <QIcon>
#include <QString>
#include <string>

class QApplication;

// "Varsel - Lite": the main window's caption, the base of W2's, the tray hint, the boxes' title.
[[nodiscard]] inline QString ProgramCaption() {
    return QStringLiteral("Varsel - Lite");
}

// The main window's caption: ProgramCaption, and for a profile other than the default one its
// name ("Varsel - Lite [Второй]"), so the windows of two characters can be told apart.
[[nodiscard]] QString WindowCaption(const std::string& profile);

// The class part of every window's WM_CLASS; the desktop entry's StartupWMClass names it.
inline constexpr char kWindowClass[] = "varsel-lite";

// The program's icon, built in (the same drawing as the installed one).
[[nodiscard]] QIcon ProgramIcon();

// Name, menu entry and window icon of the application; before its first window. No display
// name is set: the platform would append it to every title that does not end in it (W2's).
void SetUpProgramIdentity(QApplication& app);
// The same with the window icon given (a null one: set later, before the first window).
void SetUpProgramIdentity(QApplication& app, const QIcon& icon);
