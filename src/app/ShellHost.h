// What a feature's wiring may ask of the main window: its services, the panel host, the
// toolbar labels by slot, the menus and their places, where a panel first shows, the hotkey
// timer, the tray, and the start-up steps. TForm1 implements it; the main window itself knows no
// feature.
#pragma once

#include "app/ShellPlaces.h"

#include <QPoint>
#include <functional>
#include <vector>

class ClickLabel;
class HotkeyTimer;
class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QWidget;
struct ShellContext;

// The steps of the start-up restore that features fill, in the order FormCreate runs them.
enum class StartupStep {
    StartValues,     // before the configuration is loaded
    LoadLoginsMenu,  // after the load
    LoadContactsMenu,
    RestoreHpTimer,  // inside the restore of the settings: a throw ends the restore
    RestoreSpinEdit1,
    HidePopOn,
};

class ShellHost {
public:
    virtual ~ShellHost() = default;

    [[nodiscard]] virtual ShellContext& Context() = 0;
    // The parent of the pop-up panels (the client area under the toolbar).
    [[nodiscard]] virtual QWidget* PanelHost() const = 0;
    // The parent of the program's other windows.
    [[nodiscard]] virtual QMainWindow* MainWindow() = 0;
    [[nodiscard]] virtual ClickLabel& Toolbar(ToolbarSlot slot) const = 0;
    [[nodiscard]] virtual QMenu& Menu(MenuId menu) const = 0;
    // Puts `entries` (actions, submenus' actions, separators) at `place`: after the entries of
    // the places before it and of the same place added earlier.
    virtual void AddMenuEntries(MenuPlace place, const std::vector<QAction*>& entries) = 0;
    // Where a pop-up panel of PanelHost first shows: `offset` from the left edge of the toolbar
    // label that opens it, at the toolbar's lower edge; or, for a panel opened from a menu (its
    // entry has no lasting widget to stand by), `offset` in the panel host. The panel stays
    // where the user drags it; when it is shown in a shown window it is kept inside the host.
    virtual void PlacePanel(QWidget& panel, ToolbarSlot opener, QPoint offset) = 0;
    virtual void PlacePanel(QWidget& panel, QPoint offset) = 0;
    [[nodiscard]] virtual HotkeyTimer& TimerEsc() = 0;
    // The tray icon, made on the first call.
    [[nodiscard]] virtual QSystemTrayIcon* Tray() = 0;
    // Back from the tray or from minimised, raised and active (TrayClick).
    virtual void ShowMainWindow() = 0;
    // Adds `slot` to a start-up step; the slots of one step run in the order added.
    virtual void OnStartup(StartupStep step, std::function<void()> slot) = 0;
};
