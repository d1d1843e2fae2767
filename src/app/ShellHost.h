// What a feature's wiring may ask of the main window: its services, the panel host, toolbar
// labels and menus by object name, the hotkey timer, the tray, and the start-up steps. TForm1
// implements it; the main window itself knows no feature.
#pragma once

#include <functional>

class ClickLabel;
class HotkeyTimer;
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
    // A toolbar label ("XPLabel6", "LabelTimer", ...) or a main menu ("N1", "N3", "N4"); null
    // for a name the window does not have.
    [[nodiscard]] virtual ClickLabel* ToolbarLabel(const char* objectName) const = 0;
    [[nodiscard]] virtual QMenu* Menu(const char* objectName) const = 0;
    [[nodiscard]] virtual HotkeyTimer& TimerEsc() = 0;
    // The tray icon, made on the first call.
    [[nodiscard]] virtual QSystemTrayIcon* Tray() = 0;
    // Back from the tray or from minimised, raised and active (TrayClick).
    virtual void ShowMainWindow() = 0;
    // Adds `slot` to a start-up step; the slots of one step run in the order added.
    virtual void OnStartup(StartupStep step, std::function<void()> slot) = 0;
};
