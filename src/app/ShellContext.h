// What the panels get from the main window: the services. Built by MainWindow; tests build one from
// fakes.
#pragma once

#include <filesystem>
#include <string>

class ConfigStore;
class Dialogs;
class ErrorLog;
class GameNav;
class HttpClient;
class Settings;
struct ProgramSettings;

struct ShellContext {
    ConfigStore& config;
    ErrorLog& errorLog;
    Dialogs& dialogs;
    const ProgramSettings& settings;  // the settings.ini values of settingsModel
    HttpClient& http;
    GameNav& nav;  // the main browser WebB, the city table and CacheBuster
    // Every setting of both stores: read, set and follow (Changed) them here.
    Settings& settingsModel;
    std::filesystem::path programDir;
    // The profile the program runs for (--profile NAME); empty for the default one and for a
    // folder given otherwise.
    std::string profile = {};
    // The browser engine is one the program accepts (found at start-up).
    bool ieVersionOk = true;

    // Whether a failed store may wait for the user: not when nobody may be there to answer (a
    // close asked for by a signal or the session manager).
    enum class OnFailure { ShowError, LogOnly };

    // The store step after a change of configuration lines. A failure goes to the error log and
    // is shown in an error box, as any failed event reaction, and gives false; the lines in
    // memory stay as they are.
    bool StoreConfig(OnFailure onFailure = OnFailure::ShowError);
    void LogError(const std::string& message);
};

// Clears the clipboard, then puts "private [" + nick + "] " on it (nick in Windows-1251).
void CopyPrivateTag(const std::string& nick);
