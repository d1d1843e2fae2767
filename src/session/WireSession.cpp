#include "session/WireSession.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "session/LoginPanel.h"
#include "session/MapPanel.h"

#include <QMainWindow>

namespace {

constexpr std::string_view kLoadFailed = "Страница игры не открылась"_wv;

}  // namespace

SessionFeature WireSession(ShellHost& host) {
    ShellContext& ctx = host.Context();
    Browser& game = host.Browsers().Get(BrowserRole::GameView);

    auto* loginPanel = new LoginPanel(host.PanelHost(), ctx, game, PasswordVault::DefaultKeyPath());
    host.PlacePanel(*loginPanel, QPoint(260, 90));  // opened from the menu
    host.AddMenuEntries(MenuPlace::Logins, loginPanel->MenuEntries());
    host.OnStartup(StartupPhase::AfterLoad, [loginPanel] { loginPanel->LoadLoginsMenu(); });
    QObject::connect(loginPanel, &LoginPanel::CloseRequested, host.OwnerWindow(), &QWidget::close);
    QObject::connect(loginPanel, &LoginPanel::LoggedIn, &host.Hotkeys(), [&ctx, &host] {
        if (ctx.settingsModel.Lines().useEscForW2)
            host.Hotkeys().SetEnabled(true);
    });
    // A game server that takes the login (or any page of the main browser) and never answers:
    // after the HTTP total time-out (the pool's) our page says so, and the error log has it.
    QObject::connect(&game, &Browser::AnswerTimedOut, loginPanel, [&ctx](const cp1251::Text& url) {
        ctx.LogError(std::string(BrowserPool::kNoAnswerTitle) + ": " + url.bytes());
    });
    // Refused, unknown host, certificate, an error status without a page: our page, not the
    // engine's English one, and one line of the error log.
    game.SetFailurePage(cp1251::Text::FromBytes(std::string(kLoadFailed)));
    QObject::connect(&game, &Browser::LoadFailed, loginPanel,
                     [&ctx](const cp1251::Text& url, const cp1251::Text& reason) {
                         ctx.LogError(std::string(kLoadFailed) + ": " + url.bytes() + " (" +
                                      reason.bytes() + ")");
                     });

    auto* map = new MapPanel(host.PanelHost(), ctx);
    host.PlacePanel(*map, ToolbarSlot::MiniMap, QPoint(-1, 2));
    QObject::connect(&host.Toolbar(ToolbarSlot::MiniMap), &ClickLabel::clicked, map,
                     [map] { map->ToggleMapPanel(); });
    QObject::connect(&host.Toolbar(ToolbarSlot::Refresh), &ClickLabel::clicked, map,
                     [map] { map->GoToBattle(); });
    return {loginPanel, map};
}
