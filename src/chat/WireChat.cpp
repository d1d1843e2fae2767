#include "chat/WireChat.h"

#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ShellHost.h"
#include "app/StartupSnapshot.h"
#include "chat/ChatLogSaver.h"
#include "chat/ChatSend.h"
#include "chat/PhrasesPanel.h"
#include "common/QtText.h"
#include "session/AutorizePanel.h"
#include "session/WireSession.h"

#include <QAction>
#include <QMenu>

ChatFeature WireChat(ShellHost& host, const SessionFeature& session) {
    ShellContext& ctx = host.Context();

    auto* phrases = new PhrasesPanel(host.PanelHost(), ctx);
    // Under its toolbar label; the editor below the panel, its palette beside the editor, the
    // repeat panel below the editor.
    host.PlacePanel(*phrases, ToolbarSlot::Phrases, QPoint(-21, 2));
    const auto below = [](const QWidget* w) { return QPoint(w->x(), w->y() + w->height() + 4); };
    const auto beside = [](const QWidget* w) { return QPoint(w->x() + w->width() + 5, w->y()); };
    host.PlacePanel(*phrases->PanFrRed(), below(phrases));
    host.PlacePanel(*phrases->XPPanel36(), beside(phrases->PanFrRed()));
    host.PlacePanel(*phrases->XPPanel43(), below(phrases->PanFrRed()));
    ClickLabel* xpLabel6 = &host.Toolbar(ToolbarSlot::Phrases);
    QObject::connect(xpLabel6, &ClickLabel::clicked, phrases, &PhrasesPanel::XPLabel6Click);
    // While the repeat runs, its minutes stand small after "Фразы" and its tooltip says what
    // goes out; the label's own tooltip comes back when it stops.
    QObject::connect(
        phrases, &PhrasesPanel::RepeatChanged, xpLabel6,
        [xpLabel6, phrases, caption = xpLabel6->text(), plainTip = QString(),
         marked = false]() mutable {
            const bool running = phrases->RepeatRunning();
            if (running && !marked)
                plainTip = xpLabel6->toolTip();
            marked = running;
            xpLabel6->setText(running ? RepeatMarked(caption, phrases->RepeatMinutes()) : caption);
            xpLabel6->setToolTip(
                running ? RepeatTip(phrases->RepeatMinutes(), ToQString(phrases->LastPhrase()))
                        : plainTip);
            xpLabel6->adjustSize();
        });
    host.OnStartup(StartupPhase::BeforeLoad, [phrases] { phrases->StartValues(); });
    host.OnRestore(cfg::kRepeatMinutes,
                   [phrases](const StartupSnapshot& s) { phrases->RestoreSpinEdit1(s); });

    AutorizePanel* autorize = session.autorize;
    QObject::connect(autorize, &AutorizePanel::LoggedIn, phrases, &PhrasesPanel::CharacterLoggedIn);
    auto* chatLog = new ChatLogSaver(
        ctx, [autorize] { return autorize->CurrentLogin(); }, host.PanelHost());
    auto* n39 = new QAction(QStringLiteral("Save окно чата..."), &host.Menu(MenuId::Information));
    n39->setObjectName(QStringLiteral("N39"));
    host.AddMenuEntries(MenuPlace::ChatWindow, {n39});
    QObject::connect(n39, &QAction::triggered, chatLog, &ChatLogSaver::N39Click);
    return {phrases, chatLog};
}
