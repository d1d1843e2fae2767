#include "chat/WireChat.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ShellHost.h"
#include "app/StartupSnapshot.h"
#include "chat/ChatLogSaver.h"
#include "chat/ChatSend.h"
#include "chat/PhrasesPanel.h"
#include "common/QtText.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"

#include <QAction>
#include <QMenu>

ChatFeature WireChat(ShellHost& host, const SessionFeature& session) {
    ShellContext& ctx = host.Context();
    Browser& chat = host.Browsers().Get(BrowserRole::Chat);

    auto* phrases = new PhrasesPanel(host.PanelHost(), ctx, chat);
    // Under its toolbar label; the editor below the panel, its palette beside the editor, the
    // repeat panel below the editor.
    host.PlacePanel(*phrases, ToolbarSlot::Phrases, QPoint(-21, 2));
    const auto below = [](const QWidget* w) { return QPoint(w->x(), w->y() + w->height() + 4); };
    const auto beside = [](const QWidget* w) { return QPoint(w->x() + w->width() + 5, w->y()); };
    host.PlacePanel(*phrases->PhraseEditor(), below(phrases));
    host.PlacePanel(*phrases->ColourPalette(), beside(phrases->PhraseEditor()));
    host.PlacePanel(*phrases->RepeatPanel(), below(phrases->PhraseEditor()));
    ClickLabel* phrasesLabel = &host.Toolbar(ToolbarSlot::Phrases);
    QObject::connect(phrasesLabel, &ClickLabel::clicked, phrases, &PhrasesPanel::OpenPhrasesPanel);
    // While the repeat runs, its minutes stand small after "Фразы" and its tooltip says what
    // goes out; the label's own tooltip comes back when it stops.
    QObject::connect(
        phrases, &PhrasesPanel::RepeatChanged, phrasesLabel,
        [phrasesLabel, phrases, caption = phrasesLabel->text(), plainTip = QString(),
         marked = false]() mutable {
            const bool running = phrases->RepeatRunning();
            if (running && !marked)
                plainTip = phrasesLabel->toolTip();
            // Not marked before, the label keeps the tooltip it has.
            if (running || marked)
                phrasesLabel->setToolTip(
                    running ? RepeatTip(phrases->RepeatMinutes(), ToQString(phrases->LastPhrase()))
                            : plainTip);
            marked = running;
            phrasesLabel->setText(running ? RepeatMarked(caption, phrases->RepeatMinutes())
                                          : caption);
            phrasesLabel->adjustSize();
        });
    host.OnStartup(StartupPhase::BeforeLoad, [phrases] { phrases->StartValues(); });
    host.OnRestore(cfg::kRepeatMinutes,
                   [phrases](const StartupSnapshot& s) { phrases->RestoreRepeatMinutes(s); });

    LoginPanel* loginPanel = session.loginPanel;
    QObject::connect(loginPanel, &LoginPanel::LoggedIn, phrases, &PhrasesPanel::CharacterLoggedIn);
    auto* chatLog = new ChatLogSaver(
        ctx, chat, [loginPanel] { return loginPanel->CurrentLogin(); }, host.PanelHost());
    auto* saveChatItem =
        new QAction(QStringLiteral("Save окно чата..."), &host.Menu(MenuId::Information));
    saveChatItem->setObjectName(QStringLiteral("N39"));
    host.AddMenuEntries(MenuPlace::ChatWindow, {saveChatItem});
    QObject::connect(saveChatItem, &QAction::triggered, chatLog, &ChatLogSaver::SaveChatWindow);
    return {phrases, chatLog};
}
