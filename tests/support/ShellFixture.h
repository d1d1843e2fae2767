// A ShellContext made of fakes for panel tests: real config lines and error log in a temporary
// directory, recording dialogs, a fake HTTP client, a FakeBrowser per browser role, the real
// settings object and its panel.
#pragma once

#include "app/BrowserPool.h"
#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "app/ErrorLog.h"
#include "app/MainWindow.h"
#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "app/SettingsPanel.h"
#include "app/ShellContext.h"
#include "net/HttpClient.h"
#include "session/CacheBuster.h"
#include "session/GameNav.h"
#include "support/FakeBrowser.h"
#include "support/RecordingDialogs.h"

#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <vector>

class FakeHttp : public HttpClient {
public:
    cp1251::Text Get(const cp1251::Text& url) override;
    // Answers from the event loop, as the real client does; with `holdAsync` the answers wait
    // until the test calls ReleaseHeld.
    void GetAsync(const cp1251::Text& url, HttpDone done) override;
    void ReleaseHeld();
    // Answers the first held request for `url` alone; false when none is held.
    bool Release(const std::string& url);
    [[nodiscard]] HttpReply Answer(const std::string& url) const;

    std::map<std::string, std::string> pages;  // url -> body; a missing url fails
    std::set<std::string> failing;
    std::vector<std::string> requested;
    bool holdAsync = false;
    std::vector<std::pair<std::string, HttpDone>> held;
};

// Services for a real MainWindow in `dir` on fake browsers, a FakeHttp and `dialogs`, with the
// settings.ini of `dir` as the program reads it, the fixture's sites and a browser engine the
// program accepts.
[[nodiscard]] ShellServices FakeShellServices(const std::filesystem::path& dir, Dialogs& dialogs);

class ShellFixture {
public:
    // Cities at http://127.0.0.1:1/<key>/, home site http://127.0.0.1:1/home.
    ShellFixture();

    // The main browser shows a page of this city (for CityBaseUrl).
    void ShowCity(const std::string& key);
    [[nodiscard]] FakeBrowser& Fake(BrowserRole role);
    [[nodiscard]] std::filesystem::path Dir() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    ConfigStore config;
    RecordingDialogs dialogs;
    std::unique_ptr<ErrorLog> errorLog;
    ProgramSettings settings;
    FakeHttp http;
    CacheBuster cacheBuster{12345};
    FakeBrowser gameView, chatView, backpackView, w2View;
    // The fakes by role, in a pool that follows the settings as the program's does.
    std::unique_ptr<BrowserPool> browsers;
    GameNav nav;
    QWidget host;
    std::unique_ptr<Settings> settingsModel;
    SettingsPanel* settingsPanel;
    // Every switch of TimerEsc: the setting "Использовать Esc для W2" changed.
    std::vector<bool> timerEscSwitches;
    std::unique_ptr<ShellContext> ctx;
};
