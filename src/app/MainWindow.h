// TForm1, the main window: the game browser, the toolbar of labels, the main menu, the pop-up
// panels, the tray icon, and the ordered start-up and close.
#pragma once

#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "app/ErrorLog.h"
#include "app/ProgramIdentity.h"
#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Browser;
class BrowserPool;
enum class BrowserRole;
class ClickLabel;
class GameNav;
class HotkeyTimer;
class HttpClient;
class KeyBindings;
class KeysPanel;
class PanelScaler;
class SettingsPanel;
class PopupPanel;
class Settings;
class QMenu;
class QSystemTrayIcon;

// Everything MainWindow is made from; main builds it, tests fill it with fakes.
struct ShellServices {
    std::filesystem::path programDir;
    std::string profile;  // --profile NAME; empty for the default one or a folder of its own
    ProgramSettings settings;
    std::string engineVersion;  // the browser engine's version, e.g. "102.0.5005.177"
    int builtEngineMajor = 0;   // the engine major version the build was made with
    // The browser of a role, a child of `parent` (see MakeRoleBrowser).
    std::function<Browser*(QObject* parent, BrowserRole role)> makeBrowser;
    // The frame navigation over the main browser (the game session's, built by the caller).
    std::function<std::shared_ptr<GameNav>(Browser& gameView, const CityTable& cities)> makeNav;
    std::unique_ptr<HttpClient> http;
    Dialogs* dialogs = nullptr;  // message boxes; null = real ones
};

class MainWindow : public QMainWindow, public ShellHost {
    Q_OBJECT
public:
    explicit MainWindow(ShellServices services);
    ~MainWindow() override;

    static QString ProgramCaption() { return ::ProgramCaption(); }

    // Runs FormCreate, once, all of it at once; the features are wired on the window before.
    void Start();
    // The program's start, once: FormCreate up to the configuration load (its warning box
    // included), then the window is shown, and what its first paint does not need follows from
    // the event loop: `wireFeatures` (the features on the window), the tray, the about panel and
    // the rest of FormCreate. Nothing of that runs once the program has been ended.
    void StartShown(std::function<void()> wireFeatures);
    // The whole start-up has run.
    [[nodiscard]] bool StartupDone() const { return m_startupDone; }

    // ShellHost
    ShellContext& Context() override { return *m_ctx; }
    BrowserPool& Browsers() override { return *m_browsers; }
    QWidget* PanelHost() const override { return m_host; }
    QMainWindow* OwnerWindow() override { return this; }
    ClickLabel& Toolbar(ToolbarSlot slot) const override;
    QMenu& Menu(MenuId menu) const override;
    void AddMenuEntries(MenuPlace place, const std::vector<QAction*>& entries) override;
    void PlacePanel(QWidget& panel, ToolbarSlot opener, QPoint offset) override;
    void PlacePanel(QWidget& panel, QPoint offset) override;
    HotkeyTimer& Hotkeys() override { return *m_hotkeys; }
    // Made on the first call.
    QSystemTrayIcon* Tray() override;
    void ShowMainWindow() override { RestoreFromTray(); }
    void OnStartup(StartupPhase phase, std::function<void()> slot) override;
    void OnRestore(std::size_t firstLine,
                   std::function<void(const StartupSnapshot&)> slot) override;
    void ToggleKeysList() override;
    void FollowPanelScale(QWidget& part) override;

    [[nodiscard]] KeyBindings& Keys() const { return *m_keys; }
    [[nodiscard]] KeysPanel* KeysList() const { return m_keysPanel; }
    // The panels placed on the panel host, in the order placed.
    [[nodiscard]] QList<QWidget*> Panels() const;
    // The panel scale in effect for a panel: view/panelScale, made smaller where the panel
    // would not fit in the panel host.
    [[nodiscard]] double PanelFactor(QWidget& panel) const;

    SettingsPanel* Settings() const { return m_panelNtr; }
    PopupPanel* AboutPanel() const { return m_aboutPanel; }
    [[nodiscard]] bool IeVersionOk() const { return m_ctx->ieVersionOk; }
    [[nodiscard]] bool IsClosed() const { return m_closed; }

    // Who asked for the end: the window (its close box, the menu), or a signal or the session
    // manager, where nobody may be there to answer a box.
    enum class CloseCause { Window, Request };
    // The status the program ends with when a close asked for by a signal or the session manager
    // could not store the configuration.
    static constexpr int kStoreFailedStatus = 1;

    // The orderly end: the configuration is stored (lines 0 to 9 emptied first when Check1 is
    // checked), then the program ends. A failed store is logged; from the window it is shown
    // too, and the program ends as after a good store; on a request it ends with
    // kStoreFailedStatus, and a request while the close's error box is open ends the program
    // without waiting for it. Safe to call more than once.
    void FormClose(CloseCause cause = CloseCause::Window);
    // What the program ends with (0 unless a close failed as above).
    [[nodiscard]] int ExitStatus() const { return m_exitStatus; }

    void ToggleTrayIcon();
    void ToggleAboutPanel();
    void RestoreFromTray();  // TrayClick
    void HideToTray();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildToolbar();
    void BuildMenu();
    void BuildAboutPanel();
    void BuildTray();
    // FormCreate in two parts: up to the configuration load (false when the program was ended
    // while its warning was open), and the rest.
    bool FormCreateToConfig();
    void FormCreateRest();
    void RestoreSettings();
    void RunStartup(StartupPhase phase);
    // Runs one feature's start-up slot: what it throws is one line of the error log.
    void RunGuarded(const std::function<void()>& slot);
    void PollHotkeys(int qtKey);
    // The toolbar labels at their left edges, in the size of the panel scale.
    void LayOutToolbar();
    void ScalePanels();
    void ScalePanel(QWidget& panel);
    // Runs what a key asked for; a panel it shows gets the focus on its first control, and
    // when it hides the panel that had the focus the game view gets it back.
    void RunFromKeyboard(const std::function<void()>& run);
    void FocusGameView();
    void FocusFirstControl(QWidget& panel);
    void PanelShown(QWidget& panel);
    void BindShortcut(QAction* action, const QString& entry = QString());
    void ShowKeysInTooltip(ToolbarSlot slot);
    void MinimizeToTrayIfAsked();  // ApplicationEvents1Minimize

    ShellServices m_services;
    ConfigStore m_config;
    QtDialogs m_qtDialogs;
    Dialogs* m_dialogs;
    std::unique_ptr<ErrorLog> m_errorLog;
    BrowserPool* m_browsers = nullptr;
    std::shared_ptr<GameNav> m_nav;
    std::unique_ptr<ShellContext> m_ctx;
    std::map<StartupPhase, std::vector<std::function<void()>>> m_startup;
    struct RestoreSlot {
        std::size_t firstLine;
        std::function<void(const StartupSnapshot&)> run;
    };
    std::vector<RestoreSlot> m_restores;  // in the order added

    QWidget* m_toolbar = nullptr;    // ToolBar1
    QWidget* m_menuStrip = nullptr;  // PanelMenu
    QWidget* m_host = nullptr;
    std::array<ClickLabel*, kToolbarSlotCount> m_toolbarLabels{};
    std::array<QMenu*, kMenuCount> m_menus{};
    // The entries added at each place, to find where a later place's entries start.
    std::map<MenuPlace, std::vector<QPointer<QAction>>> m_placed;
    QObject* m_panelKeeper = nullptr;  // keeps placed panels inside the host when shown
    std::vector<QPointer<QWidget>> m_panels;
    std::vector<QPointer<QWidget>> m_scaledParts;  // followed the panel scale, not panels
    KeyBindings* m_keys = nullptr;
    PanelScaler* m_scaler = nullptr;
    KeysPanel* m_keysPanel = nullptr;
    QObject* m_shortcutWatcher = nullptr;
    std::array<QAction*, kToolbarSlotCount> m_toolbarActions{};
    double m_toolbarFactor = 1.0;
    QElapsedTimer m_keyboardOpen;  // since a key that opened nothing yet      // the panel scale
                                   // the toolbar is laid out in
    ::Settings* m_settings = nullptr;  // MainWindow::Settings() is the settings panel
    SettingsPanel* m_panelNtr = nullptr;
    PopupPanel* m_aboutPanel = nullptr;  // PanelAutor
    HotkeyTimer* m_hotkeys = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;  // PopupTray
    bool m_closed = false;
    bool m_inClose = false;  // FormClose is running (only an open box lets events in then)
    int m_exitStatus = 0;
    bool m_started = false;
    bool m_wiring = false;  // the features are being wired or were
    bool m_startupDone = false;
};
