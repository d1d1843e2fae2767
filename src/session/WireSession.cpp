#include "session/WireSession.h"

#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/PanelNtr.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "session/AutorizePanel.h"
#include "session/PanelMap.h"

#include <QMainWindow>

SessionFeature WireSession(ShellHost& host) {
    ShellContext& ctx = host.Context();

    auto* autorize = new AutorizePanel(host.PanelHost(), ctx, PasswordVault::DefaultKeyPath());
    autorize->move(260, 90);
    autorize->AttachMenu(host.Menu("N1"));
    host.OnStartup(StartupStep::LoadLoginsMenu, [autorize] { autorize->LoadLoginsMenu(); });
    QObject::connect(autorize, &AutorizePanel::CloseRequested, host.MainWindow(), &QWidget::close);
    QObject::connect(autorize, &AutorizePanel::LoggedIn, &host.TimerEsc(), [&ctx, &host] {
        if (ctx.settingsPanel.UseEscForW2())
            host.TimerEsc().SetEnabled(true);
    });

    auto* map = new PanelMap(host.PanelHost(), ctx);
    map->move(440, 2);  // under its toolbar label
    QObject::connect(host.ToolbarLabel("XPLabel2"), &ClickLabel::clicked, map,
                     [map] { map->ToggleMapPanel(); });
    QObject::connect(host.ToolbarLabel("XPLabel1"), &ClickLabel::clicked, map,
                     [map] { map->XPLabel1Click(); });
    return {autorize, map};
}
