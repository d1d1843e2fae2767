// The real main window in-process for end-to-end tests: real engine browsers (fresh
// off-the-record profile), the real HTTP client, the game emulator, a temporary program folder
// with the default configuration, and settings that point every site at the emulator.
#pragma once

#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "support/GameSim.h"
#include "support/RecordingDialogs.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class QWebEngineProfile;

class LiveShell {
public:
    // Every feature is wired at once. `start`: run MainWindow::Start and show the window (tests may
    // add start-up slots first otherwise). `adjust` may change the settings (made for the
    // emulator) before the window is built. `idleReleaseMs`: how long the hidden browsers stay
    // unused before they give their page back (the program's time unless given). `simOptions`
    // start the emulator.
    explicit LiveShell(bool start = true, const std::function<void(ProgramSettings&)>& adjust = {},
                       int idleReleaseMs = -1, GameSim::Options simOptions = {});
    ~LiveShell();

    void Start();
    [[nodiscard]] std::filesystem::path Dir() const { return m_dir.path().toStdString(); }
    MainWindow& Form() { return *m_form; }
    ShellContext& Ctx() { return m_form->Context(); }

    // Logs in through the authorization panel as a user would: "Другой...", the two fields,
    // Enter; false when there is no panel.
    bool EnterFromPanel(const std::string& login, const std::string& password);
    // EnterFromPanel, then waits until the frameset of the character's city has loaded with
    // its frames, so every request of its own has reached the emulator.
    bool LoginFromPanel(const std::string& login, const std::string& password,
                        int timeoutMs = 20000);
    // Waits until the emulator has recorded a request to `normPath` (beyond `after` of them).
    bool WaitForRequest(const std::string& normPath, std::size_t count = 1, int timeoutMs = 15000);

    GameSim sim;
    RecordingDialogs dialogs;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_xdg;
    QWebEngineProfile* m_profile = nullptr;
    std::unique_ptr<MainWindow> m_form;
};
