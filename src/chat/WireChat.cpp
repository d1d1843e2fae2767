#include "chat/WireChat.h"

#include "app/ClickLabel.h"
#include "app/ShellHost.h"
#include "chat/ChatLogSaver.h"
#include "chat/PhrasesPanel.h"
#include "session/AutorizePanel.h"
#include "session/WireSession.h"

#include <QAction>
#include <QMenu>

ChatFeature WireChat(ShellHost& host, const SessionFeature& session) {
    ShellContext& ctx = host.Context();

    auto* phrases = new PhrasesPanel(host.PanelHost(), ctx);
    phrases->move(40, 2);  // under its toolbar label
    phrases->PanFrRed()->move(40, 222);
    phrases->XPPanel36()->move(300, 222);
    phrases->XPPanel43()->move(40, 290);
    QObject::connect(host.ToolbarLabel("XPLabel6"), &ClickLabel::clicked, phrases,
                     &PhrasesPanel::XPLabel6Click);
    host.OnStartup(StartupStep::StartValues, [phrases] { phrases->StartValues(); });
    host.OnStartup(StartupStep::RestoreSpinEdit1, [phrases] { phrases->RestoreSpinEdit1(); });

    AutorizePanel* autorize = session.autorize;
    auto* chatLog = new ChatLogSaver(
        ctx, [autorize] { return autorize->CurrentLogin(); }, host.PanelHost());
    auto* n39 = new QAction(QStringLiteral("Save окно чата..."), host.Menu("N3"));
    n39->setObjectName(QStringLiteral("N39"));
    host.Menu("N3")->addAction(n39);
    QObject::connect(n39, &QAction::triggered, chatLog, &ChatLogSaver::N39Click);
    return {phrases, chatLog};
}
