#include "program/Composition.h"

#include "battle/WireBattle.h"
#include "chat/WireChat.h"
#include "desktop/WireDesktop.h"
#include "equipment/WireEquipment.h"
#include "monitors/WireMonitors.h"
#include "session/WireSession.h"
#include "w2/TForm2.h"
#include "w2/WireW2.h"

#include <QCoreApplication>

void WireFeatures(ShellHost& host) {
    // The login first: the features after it connect to its signals.
    const SessionFeature session = WireSession(host);
    WireEquipment(host);
    const W2Feature w2 = WireW2(host);
    const ChatFeature chat =
        WireChat(host, session);  // after W2: "Save окно чата..." ends "Информация"
    WireMonitors(host, session);
    WireBattle(host, session, chat);
    WireDesktop(host, session, w2.w2);  // last: its menu "Вид" follows every other menu
}

void DeliverOnEventLoop(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}
