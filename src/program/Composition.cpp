#include "program/Composition.h"

#include "desktop/WireDesktop.h"
#include "equipment/WireEquipment.h"
#include "session/WireSession.h"
#include "w2/TForm2.h"
#include "w2/WireW2.h"

void WireFeatures(ShellHost& host) {
    // The login first: the features after it connect to its signals.
    const SessionFeature session = WireSession(host);
    WireEquipment(host);
    const W2Feature w2 = WireW2(host);
    WireDesktop(host, session, w2.w2);
}
