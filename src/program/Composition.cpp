#include "program/Composition.h"

#include "app/MainWindow.h"
#include "app/ProgramIdentity.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "battle/BattlePanel.h"
#include "battle/WireBattle.h"
#include "chat/ChatLogSaver.h"
#include "chat/PhrasesPanel.h"
#include "chat/WireChat.h"
#include "common/QtText.h"
#include "desktop/DesktopView.h"
#include "desktop/WireDesktop.h"
#include "equipment/WireEquipment.h"
#include "monitors/WireMonitors.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"
#include "w2/Contacts.h"
#include "w2/W2Window.h"
#include "w2/WireW2.h"

#include <QCoreApplication>
#include <QMainWindow>

void WireFeatures(ShellHost& host) {
    // The login first: the features after it connect to its signals.
    const SessionFeature session = WireSession(host);
    WireEquipment(host);
    const W2Feature w2 = WireW2(host);
    const ChatFeature chat = WireChat(host, session);
    WireMonitors(host, session);
    const BattleFeature battle = WireBattle(host, session, chat);
    DesktopView* view = WireDesktop(host, session, w2.w2);

    QObject::connect(chat.chatLog, &ChatLogSaver::SaveReported, view, &DesktopView::ShowStatus);
    // Fields that refuse characters the game cannot take say so in the status line.
    QObject::connect(chat.phrases, &PhrasesPanel::TextRefused, view, &DesktopView::ShowStatus);
    QObject::connect(w2.contacts, &Contacts::TextRefused, view, &DesktopView::ShowStatus);
    QObject::connect(battle.panel, &BattlePanel::TextRefused, view, &DesktopView::ShowStatus);
    // The title names the character, so windows of two programs can be told apart.
    QMainWindow* window = host.OwnerWindow();
    QObject::connect(session.loginPanel, &LoginPanel::LoggedIn, window,
                     [window, profile = host.Context().profile](const std::string& login) {
                         window->setWindowTitle(WindowCaption(profile) + QStringLiteral(" - ") +
                                                ToQString(login));
                     });
}

void DeliverOnEventLoop(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}
