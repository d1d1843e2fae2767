#include "battle/WireBattle.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "battle/BattlePanel.h"
#include "battle/FightApplications.h"
#include "chat/PhrasesPanel.h"
#include "chat/WireChat.h"
#include "session/GameNav.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"

BattleFeature WireBattle(ShellHost& host, const SessionFeature& session, const ChatFeature& chat) {
    ShellContext& ctx = host.Context();
    BrowserPool& browsers = host.Browsers();
    LoginPanel* loginPanel = session.loginPanel;
    PhrasesPanel* phrases = chat.phrases;
    auto* panel = new BattlePanel(
        host.PanelHost(), ctx, browsers.Get(BrowserRole::W2), browsers.Get(BrowserRole::Chat),
        [loginPanel] { return loginPanel->CurrentLogin(); },
        [phrases] { return phrases->ChatColour(); });
    ClickLabel& label = host.Toolbar(ToolbarSlot::BattlePrivate);
    // Under its toolbar label, BattlePanel::kTop from the top of the window: the panels' host
    // starts below the toolbar.
    host.PlacePanel(*panel, ToolbarSlot::BattlePrivate,
                    QPoint(0, BattlePanel::kTop - label.parentWidget()->height()));
    QObject::connect(&label, &ClickLabel::clicked, panel, &BattlePanel::OpenBattlePrivate);
    QObject::connect(&label, &ClickLabel::rightClicked, panel, &BattlePanel::ShowPrivatePanel);

    // A held key posts again, with a fresh number, once its last post is no longer on its way.
    auto* applications = new FightApplications(ctx, browsers.Get(BrowserRole::GameView), panel);
    QObject::connect(&host.Hotkeys(), &HotkeyTimer::KeyHeld, applications,
                     &FightApplications::KeyHeld);
    return {panel};
}
