#include "app/Unit1.h"
#include "app/Widgets.h"
#include "app/Wiring.h"
#include "session/AutorizePanel.h"
#include "session/PanelMap.h"

#include <QMenu>

void WireSession(TForm1& form) {
    ShellContext& ctx = form.Context();

    auto* autorize = new AutorizePanel(form.PanelHost(), ctx, PasswordVault::DefaultKeyPath());
    autorize->move(260, 90);
    autorize->AttachMenu(form.MenuN1());
    form.Startup().loadLoginsMenu = [autorize] { autorize->LoadLoginsMenu(); };
    ctx.hooks.currentLogin = [autorize] { return autorize->CurrentLogin(); };

    auto* map = new PanelMap(form.PanelHost(), ctx);
    map->move(440, 2);  // under its toolbar label
    QObject::connect(form.ToolbarLabel("XPLabel2"), &ClickLabel::clicked, map,
                     [map] { map->ToggleMapPanel(); });
    QObject::connect(form.ToolbarLabel("XPLabel1"), &ClickLabel::clicked, map,
                     [map] { map->XPLabel1Click(); });
}
