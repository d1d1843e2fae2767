// TForm1, the main window: the game browser, the toolbar of labels, the main menu, the pop-up
// panels, the tray icon, and the ordered start-up and close.
#pragma once

#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "app/ErrorLog.h"
#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "session/CacheBuster.h"
#include "session/GameNav.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class Browser;
class ClickLabel;
class HotkeyTimer;
class HttpClient;
class PanelNtr;
class PopupPanel;
class QMenu;
class QSystemTrayIcon;

// Everything TForm1 is made from; main builds it, tests fill it with fakes.
struct ShellServices {
    std::filesystem::path programDir;
    ProgramSettings settings;
    std::string engineVersion;  // the browser engine's version, e.g. "102.0.5005.177"
    int builtEngineMajor = 0;   // the engine major version the build was made with
    std::function<Browser*(QObject* parent, const char* name)> makeBrowser;
    std::unique_ptr<HttpClient> http;
    Dialogs* dialogs = nullptr;  // message boxes; null = real ones
};

// State restore of start-up step by step; later features set their pieces.
struct StartupHooks {
    std::function<void()> startValues = [] {};
    std::function<void()> loadLoginsMenu = [] {};
    std::function<void()> loadContactsMenu = [] {};
    std::function<void()> restoreHpTimer;    // may throw on a line that is not a number
    std::function<void()> restoreSpinEdit1;  // may throw on a line that is not a number
    std::function<void()> hidePopOn = [] {};
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(ShellServices services);
    ~TForm1() override;

    static QString ProgramCaption() { return QStringLiteral("Varsel - Lite"); }

    // Builds the panels of every feature, then runs FormCreate. Called once by main (tests may
    // set hooks between construction and this call).
    void Start();

    ShellContext& Context() { return *m_ctx; }
    StartupHooks& Startup() { return m_startup; }
    QWidget* PanelHost() const { return m_host; }
    ClickLabel* ToolbarLabel(const char* objectName) const;
    QMenu* MenuN1() const { return m_n1; }
    QMenu* MenuN3() const { return m_n3; }
    QMenu* MenuN4() const { return m_n4; }
    PanelNtr* Settings() const { return m_panelNtr; }
    PopupPanel* PanelAutor() const { return m_panelAutor; }
    HotkeyTimer* TimerEsc() const { return m_timerEsc; }
    QSystemTrayIcon* Tray() const { return m_tray; }
    [[nodiscard]] bool IeVersionOk() const { return m_ieVersionOk; }
    [[nodiscard]] bool IsClosed() const { return m_closed; }

    // The orderly end: the configuration is stored (lines 0 to 9 emptied first when Check1 is
    // checked), then the program ends. Safe to call more than once.
    void FormClose();

    void ToggleTrayIcon();
    void ToggleAboutPanel();
    void TrayClick();
    void HideToTray();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildToolbar();
    void BuildMenu();
    void BuildAboutPanel();
    void BuildTray();
    void FormCreate();
    void RestoreSettings();
    void PollHotkeys();
    void ApplicationEvents1Minimize();

    ShellServices m_services;
    ConfigStore m_config;
    QtDialogs m_qtDialogs;
    Dialogs* m_dialogs;
    std::unique_ptr<ErrorLog> m_errorLog;
    CacheBuster m_cacheBuster;
    Browser* m_webB = nullptr;
    Browser* m_webChat = nullptr;
    Browser* m_webRuk = nullptr;
    Browser* m_webOnC = nullptr;
    Browser* m_webB2 = nullptr;
    std::unique_ptr<GameNav> m_nav;
    std::unique_ptr<ShellContext> m_ctx;
    StartupHooks m_startup;

    QWidget* m_toolBar1 = nullptr;
    QWidget* m_panelMenu = nullptr;
    QWidget* m_host = nullptr;
    QMenu* m_n1 = nullptr;
    QMenu* m_n3 = nullptr;
    QMenu* m_n4 = nullptr;
    PanelNtr* m_panelNtr = nullptr;
    PopupPanel* m_panelAutor = nullptr;
    HotkeyTimer* m_timerEsc = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_popupTray = nullptr;
    bool m_ieVersionOk = false;
    bool m_closed = false;
    bool m_started = false;
};
