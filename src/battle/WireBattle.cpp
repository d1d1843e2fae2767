#include "battle/WireBattle.h"

#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "battle/BattlePanel.h"
#include "battle/BattleRequests.h"
#include "chat/PhrasesPanel.h"
#include "chat/WireChat.h"
#include "session/AutorizePanel.h"
#include "session/GameNav.h"
#include "session/WireSession.h"

namespace {

// The application level a held key posts, or null for a key that posts none.
const char* FightLevel(int qtKey) {
    switch (qtKey) {
        case Qt::Key_F1:
            return "fiz";
        case Qt::Key_F2:
            return "group";
        case Qt::Key_F3:
            return "haos";
        default:
            return nullptr;
    }
}

}  // namespace

BattleFeature WireBattle(ShellHost& host, const SessionFeature& session, const ChatFeature& chat) {
    ShellContext& ctx = host.Context();
    AutorizePanel* autorize = session.autorize;
    PhrasesPanel* phrases = chat.phrases;
    auto* panel = new BattlePanel(
        host.PanelHost(), ctx, [autorize] { return autorize->CurrentLogin(); },
        [phrases] { return phrases->ChatColour(); });
    ClickLabel* label = host.ToolbarLabel("XPLabel16");
    // Under its toolbar label, BattlePanel::kTop from the top of the window: the panels' host
    // starts below the toolbar.
    panel->move(label->x(), BattlePanel::kTop - label->parentWidget()->height());
    QObject::connect(label, &ClickLabel::clicked, panel, &BattlePanel::OpenBattlePrivate);
    QObject::connect(label, &ClickLabel::rightClicked, panel, &BattlePanel::PopupPrPopup);

    // Every tick while a key is held posts again, each time with a fresh number.
    QObject::connect(&host.TimerEsc(), &HotkeyTimer::KeyHeld, panel, [&ctx](int key) {
        if (const char* level = FightLevel(key))
            ctx.nav.PostFrame("zayavka.pl", "main",
                              FightApplicationBody(level, ctx.nav.CacheBusterText()));
    });
    return {panel};
}
