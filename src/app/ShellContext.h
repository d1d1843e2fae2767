// What the panels get from the main window: the services and the window-level actions. Built by
// TForm1; tests build one from fakes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class Browser;
class ConfigStore;
class Dialogs;
class ErrorLog;
class GameNav;
class HttpClient;
class PanelNtr;
struct ProgramSettings;

// Window-level actions a panel may ask for; each is a no-op until its owner sets it.
struct ShellHooks {
    std::function<bool()> ieVersionOk = [] { return true; };
    std::function<void()> closeMainWindow = [] {};
    std::function<void()> startTimerEsc = [] {};
    std::function<void()> showMainWindow = [] {};
    std::function<void()> showW2 = [] {};
    std::function<void()> hideW2 = [] {};
    // A round of the acquaintances-online check.
    std::function<void()> startOnlineCheck = [] {};
    // The login last sent by the authorization; empty before the first login of the run.
    std::function<std::string()> currentLogin = [] { return std::string(); };
};

struct ShellContext {
    ConfigStore& config;
    ErrorLog& errorLog;
    Dialogs& dialogs;
    const ProgramSettings& settings;
    HttpClient& http;
    GameNav& nav;  // the main browser WebB, the city table and CacheBuster
    Browser& webB;
    Browser& webChat;
    Browser& webRuk;
    Browser& webOnC;
    Browser& webB2;
    PanelNtr& settingsPanel;
    std::filesystem::path programDir;
    ShellHooks hooks;

    // The store step after a change of configuration lines. A failure is shown in an error box,
    // as any failed event reaction, and gives false; the lines in memory stay as they are.
    bool StoreConfig();
    void LogError(const std::string& message);
};

// Clears the clipboard, then puts "private [" + nick + "] " on it (nick in Windows-1251).
void CopyPrivateTag(const std::string& nick);
