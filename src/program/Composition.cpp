#include "program/Composition.h"

#include "battle/WireBattle.h"
#include "equipment/WireEquipment.h"
#include "session/WireSession.h"
#include "w2/WireW2.h"

#include <QCoreApplication>

void WireFeatures(ShellHost& host) {
    // The login first: the features after it connect to its signals.
    const SessionFeature session = WireSession(host);
    WireEquipment(host);
    WireW2(host);
    WireBattle(host, session);
}

void DeliverOnEventLoop(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}
