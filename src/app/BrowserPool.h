// The program's browsers by role: which roles there are, which of them wait for their first use,
// and which browser-wide settings each one takes. Adding a role is one row of the table.
#pragma once

#include "browser/LazyBrowser.h"
#include "common/Cp1251.h"

#include <QObject>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class Browser;
class Settings;
struct ProgramSettings;

enum class BrowserRole {
    GameView,   // the game in the main window
    W2,         // the second window's pages
    Inventory,  // the hidden backpack reader
    Chat,       // the hidden chat sender and reader
};

struct BrowserRoleRow {
    BrowserRole role;
    const char* objectName;  // tests find the browser by it (the real one behind it too)
    // Never shown: gives its page back when idle.
    bool hidden;
    // The settings key and value of its own zoom; empty and null: none.
    std::string_view zoomKey;
    double ProgramSettings::*zoom;
    bool followsMute;    // the game's sound switch reaches it
    bool answerTimeout;  // a top-level load with no answer is given up
};

// Every role once, in the order of BrowserRole.
[[nodiscard]] std::span<const BrowserRoleRow> BrowserRoles();
[[nodiscard]] const BrowserRoleRow& BrowserRoleOf(BrowserRole role);

// The browser of `role` as the program makes it: a LazyBrowser, whose `make` builds the engine
// browser on its first request. A shown role's view is there from the start, for the window to
// lay out before the engine runs; a hidden role's browser gives its page back when idle for
// `idleReleaseMs`.
[[nodiscard]] Browser* MakeRoleBrowser(BrowserRole role, QObject* parent,
                                       const LazyBrowser::Factory& make,
                                       int idleReleaseMs = kHiddenIdleReleaseMs);

// One browser per role, each named after its role; every browser-wide setting goes through here
// to each member the table says it reaches, whether its engine page is made yet or not.
class BrowserPool : public QObject {
    Q_OBJECT
public:
    using Make = std::function<Browser*(BrowserRole role)>;

    // `make` gives the browser of each role (owned by whoever it names as parent).
    explicit BrowserPool(const Make& make, QObject* parent = nullptr);

    [[nodiscard]] Browser& Get(BrowserRole role) const;

    void SetMuted(bool muted);
    // Ignored for a role without a zoom of its own.
    void SetZoom(BrowserRole role, double factor);
    // 0: no limit. The page given up on is titled kNoAnswerTitle.
    void SetAnswerTimeout(int ms);
    static constexpr std::string_view kNoAnswerTitle = "Сервер игры не отвечает"_wv;

    // Applies the zooms, the sound switch and the answer time-out of `settings` now and whenever
    // they change, whoever changes them.
    void FollowSettings(const Settings& settings);

private:
    // The setting of `key`; every one for an empty key.
    void Apply(const Settings& settings, std::string_view key);

    std::vector<Browser*> m_members;  // by role
};
