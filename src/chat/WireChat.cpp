/*
 * Builds the chat's widgets and helpers, connects their signals and returns them in one
 * ChatFeature. WireChat makes the phrase panel and the log saver first, then hands the half-filled
 * struct to WireChatArchive, which adds the archive keeper, its window and the alerts. After that,
 * control runs through Qt signals and stored callbacks: a private message goes from the keeper to
 * the alerts, which reach the tray through the outputs set here. The login is passed on as a
 * callback, not a value, so whoever calls it gets what the login panel reports at that moment.
 */
#include "chat/WireChat.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "app/StartupSnapshot.h"
#include "chat/ChatArchiveKeeper.h"
#include "chat/ChatArchiveWindow.h"
#include "chat/ChatLogSaver.h"
#include "chat/ChatSend.h"
#include "chat/PhrasesPanel.h"
#include "chat/PrivateAlerts.h"
#include "common/QtText.h"
#include "monitors/DesktopNotification.h"
#include "session/GameNav.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"
#include "talvik/TalvikImports.h"
#include "w2/LinkTable.h"

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QSystemTrayIcon>

namespace {

// The tray icon with a red dot in its corner while unread private messages wait.
QIcon UnreadIcon(const QIcon& icon) {
    // A null icon gives a null pixmap, which QPainter cannot paint on; a transparent one takes its
    // place so the dot still shows.
    QPixmap pixmap = icon.pixmap(64, 64);
    if (pixmap.isNull()) {
        pixmap = QPixmap(64, 64);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(220, 0, 0));
    // On a 64-pixel square the circle covers x 34 to 62 and y 2 to 30. The pen adds 1.5 on each
    // side, so the outline ends at 63.5 and is not cut off.
    painter.drawEllipse(QRectF(34, 2, 28, 28));
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

ChatFeature WireChatArchive(ShellHost& host, const SessionFeature& session, ChatFeature chat) {
    ShellContext& ctx = host.Context();
    LoginPanel* loginPanel = session.loginPanel;
    // Stays null when the setting is off. The keeper is built either way, because the window and
    // the alerts below need it.
    std::unique_ptr<ChatArchive> archive;
    if (ctx.settings.chatArchive) {
        ChatArchive::Opened opened = ChatArchive::Open(ctx.programDir / kChatArchiveFile);
        if (!opened.problem.empty())
            ctx.LogError(opened.problem);
        archive = std::move(opened.archive);
    }
    chat.archive = new ChatArchiveKeeper(
        host.Browsers().Get(BrowserRole::GameView), std::move(archive),
        [loginPanel] { return loginPanel->CurrentLogin(); }, host.PanelHost());

    Browser& w2 = host.Browsers().Get(BrowserRole::W2);
    GameNav& nav = ctx.nav;
    QMainWindow* window = host.OwnerWindow();
    ChatArchiveWindow::Actions actions;
    // w2 and nav are references themselves, so this capture binds the browser and navigation
    // objects, not locals of this function. Both must outlive the window that keeps the callback.
    actions.openInformation = [&w2, &nav](const std::string& sender) {
        std::string base = nav.CityBaseUrl();
        if (base.empty())
            base = nav.Cities().Capital();
        w2.Navigate(cp1251::Text::FromBytes(CharacterInfoUrl(base, sender)));
    };
    actions.askExportFile = [window] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt returns an empty string when the user cancels the dialog.
        return QFileDialog::getSaveFileName(window, QStringLiteral("Экспорт журнала чата"),
                                            folder + QStringLiteral("/chat.htm"),
                                            QStringLiteral("HTML (*.htm *.html)"));
    };
    // The keeper is dereferenced here, so it has to exist before the window is made.
    chat.archiveWindow = new ChatArchiveWindow(*chat.archive, std::move(actions), window);
    auto* archiveItem = new QAction(QStringLiteral("Журнал чата"), &host.Menu(MenuId::Information));
    archiveItem->setObjectName(QStringLiteral("ChatArchiveItem"));
    host.AddMenuEntries(MenuPlace::ChatWindow, {archiveItem});
    QObject::connect(archiveItem, &QAction::triggered, chat.archiveWindow,
                     &ChatArchiveWindow::OpenChatArchive);

    // The callbacks below keep copies of this pointer and may run late; a QPointer turns null when
    // the tray icon is destroyed, where a raw pointer would dangle.
    QPointer<QSystemTrayIcon> tray = host.Tray();
    PrivateAlertOutputs outputs;
    outputs.mainWindowActive = [window] { return window->isActiveWindow(); };
    outputs.notify = [tray](const QString& title, const QString& text) {
        NotifyThroughTray(tray, title, text);
    };
    outputs.playSound = [] { talvik::PlaySound("0"); };
    // Icon and tooltip are captured once, before any mark, and each call starts from them: two
    // unread calls in a row still give one dot and one suffix.
    outputs.markUnread = [tray, plain = tray ? tray->icon() : QIcon(),
                          tip = tray ? tray->toolTip() : QString()](bool unread) {
        if (!tray)
            return;
        tray->setIcon(unread ? UnreadIcon(plain) : plain);
        tray->setToolTip(unread ? tip + QStringLiteral(": непрочитанные личные сообщения") : tip);
        tray->setProperty("unreadPrivate", unread);
    };
    chat.alerts = new PrivateAlerts(ctx.settings, window, std::move(outputs), host.PanelHost());
    QObject::connect(chat.archive, &ChatArchiveKeeper::PrivateMessage, chat.alerts,
                     &PrivateAlerts::OnPrivateMessage);
    return chat;
}

}  // namespace

// session.loginPanel must already be set: it is the sender of a signal connected here, and the
// login callbacks keep the pointer.
ChatFeature WireChat(ShellHost& host, const SessionFeature& session) {
    ShellContext& ctx = host.Context();
    Browser& chat = host.Browsers().Get(BrowserRole::Chat);

    auto* phrases = new PhrasesPanel(host.PanelHost(), ctx, chat);
    // Under its toolbar label; the editor below the panel, its palette beside the editor, the
    // repeat panel below the editor.
    host.PlacePanel(*phrases, ToolbarSlot::Phrases, QPoint(-21, 2));
    // Both helpers read the widget's geometry at the call, so a panel must be placed before the
    // ones that hang on it. A panel at (10, 20), 200 wide and 100 high, gives (10, 124) below and
    // (215, 20) beside.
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
            // The label's tooltip is saved only on the step from stopped to running. If the
            // minutes change from 5 to 10 during a repeat, marked is already true, so the repeat's
            // own tooltip is not saved as the plain one.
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
    // These two calls only register callbacks; the panel gets its values when the host runs them.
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
    // The braces fill the first two fields by position, so the field order of ChatFeature matters
    // here. The other three start null and are set inside the call.
    return WireChatArchive(host, session, {phrases, chatLog});
}
