#include "program/Composition.h"

#include "chat/WireChat.h"
#include "equipment/WireEquipment.h"
#include "monitors/WireMonitors.h"
#include "session/WireSession.h"
#include "w2/WireW2.h"

void WireFeatures(ShellHost& host) {
    // The login first: the features after it connect to its signals.
    const SessionFeature session = WireSession(host);
    WireEquipment(host);
    WireW2(host);
    WireChat(host, session);  // after W2: "Save окно чата..." ends the menu "Информация"
    WireMonitors(host, session);
}
