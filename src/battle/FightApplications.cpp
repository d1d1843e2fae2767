/*
 * Turns held-key ticks into form posts, at most one awaited per key. KeyHeld closes the key's gate
 * and posts; Reported opens it again, or the time limit does.
 */
#include "battle/FightApplications.h"

#include "app/ShellContext.h"
#include "battle/BattleRequests.h"
#include "browser/Browser.h"
#include "session/GameNav.h"

#include <QPointer>

namespace {

struct Level {
    int qtKey;
    const char* level;
};
// The position here is also the key's index in m_gates, so both arrays must keep the same size.
constexpr std::array<Level, 3> kLevels = {{
    {Qt::Key_F1, "fiz"},
    {Qt::Key_F2, "group"},
    {Qt::Key_F3, "haos"},
}};

int SlotOf(int qtKey) {
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        if (kLevels[i].qtKey == qtKey)
            return int(i);
    return -1;
}

}  // namespace

FightApplications::FightApplications(ShellContext& ctx, Browser& gameView, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_gameView(gameView) {
    setObjectName(QStringLiteral("FightApplications"));
}

bool FightApplications::Waiting(int qtKey) const {
    const int slot = SlotOf(qtKey);
    if (slot < 0)
        return false;
    const Gate& gate = m_gates[std::size_t(slot)];
    // The flag is tested first, so the timer is read only after KeyHeld has started it.
    return gate.waiting && !gate.since.hasExpired(kGiveUpMs);
}

void FightApplications::KeyHeld(int qtKey) {
    const int slot = SlotOf(qtKey);
    if (slot < 0 || Waiting(qtKey))
        return;
    Gate& gate = m_gates[std::size_t(slot)];
    gate.waiting = true;
    gate.since.start();
    // If post 1 times out and post 2 goes out, a late report of 1 no longer matches and leaves the
    // gate closed for 2.
    const unsigned serial = ++gate.serial;
    const cp1251::Text body = cp1251::Text::FromBytes(
        FightApplicationBody(kLevels[std::size_t(slot)].level, m_ctx.nav.CacheBusterText()));
    QPointer<FightApplications> self(this);
    m_gameView.PostReporting(cp1251::Text::FromBytes(m_ctx.nav.CityBaseUrl() + "zayavka.pl"),
                             "main"_gt, body, [self, slot, serial](const RequestReport&) {
                                 if (self)
                                     self->Reported(slot, serial);
                             });
}

void FightApplications::Reported(int slot, unsigned serial) {
    Gate& gate = m_gates[std::size_t(slot)];
    if (gate.serial == serial)
        gate.waiting = false;
}
