// The desktop conveniences on the main window: the start page before the first login, the menu
// "Вид" (zoom, sound, screenshots) and W2's own zoom.
#pragma once

class DesktopView;
class QWidget;
class ShellHost;
struct SessionFeature;

// `w2Window`: W2's window, for its zoom keys (may be null).
DesktopView* WireDesktop(ShellHost& host, const SessionFeature& session, QWidget* w2Window);
