// What a feature's wiring may ask of the main window: its services, the panel host, the
// toolbar labels by slot, the menus and their places, where a panel first shows, the hotkey
// timer, the tray, and the start-up's generic steps. MainWindow implements it; the main window
// itself knows no feature.
#pragma once

#include "app/ShellPlaces.h"

#include <QPoint>
#include <cstddef>
#include <functional>
#include <vector>

class BrowserPool;
class ClickLabel;
class HotkeyTimer;
class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class StartupSnapshot;
struct ShellContext;

// The generic steps of the start-up, in the order they run: the restore of the settings
// (OnRestore) follows them.
enum class StartupPhase {
    BeforeLoad,  // start values: read no configuration line, so they may run after the load too
    AfterLoad,   // what is built from the loaded lines (menus, pages); restores no setting
};

class ShellHost {
public:
    virtual ~ShellHost() = default;

    [[nodiscard]] virtual ShellContext& Context() = 0;
    // The browsers by role, for the wiring only: it hands each panel the roles it uses.
    [[nodiscard]] virtual BrowserPool& Browsers() = 0;
    // The parent of the pop-up panels (the client area under the toolbar).
    [[nodiscard]] virtual QWidget* PanelHost() const = 0;
    // The parent of the program's other windows.
    [[nodiscard]] virtual QMainWindow* OwnerWindow() = 0;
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
    [[nodiscard]] virtual HotkeyTimer& Hotkeys() = 0;  // TimerEsc
    // The tray icon, made on the first call.
    [[nodiscard]] virtual QSystemTrayIcon* Tray() = 0;
    // Back from the tray or from minimised, raised and active (TrayClick).
    virtual void ShowMainWindow() = 0;
    // Adds `slot` to a start-up phase; the slots of one phase run in the order added.
    virtual void OnStartup(StartupPhase phase, std::function<void()> slot) = 0;
    // Adds a restore from the configuration's snapshot that begins at `firstLine` (a line of
    // StartupSnapshot::RestoreOrder, or StartupSnapshot::kEnd): the restores run in the order of
    // their first lines (those of one line in the order added), and one runs only when the
    // snapshot says the restore gets there; it stops itself where the snapshot says. A slot that
    // throws is one line of the error log and the next one runs.
    virtual void OnRestore(std::size_t firstLine,
                           std::function<void(const StartupSnapshot&)> slot) = 0;
    // Opens or closes the list of keys of the toolbar entries and menu commands.
    virtual void ToggleKeysList() = 0;
    // Makes a fixed-geometry part of another window (W2's bar) follow the panel scale, as the
    // panels and the toolbar do.
    virtual void FollowPanelScale(QWidget& part) = 0;
};
