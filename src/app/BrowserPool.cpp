/*
 * Builds one browser per row of a role table and passes browser-wide settings on by that table's
 * columns. The constructor stores each browser at its row's index, so a role's number finds both
 * its row and its browser. FollowSettings applies everything once, then each change signal brings
 * its key to Apply, which hands the new value to the same public setters that callers may use
 * directly.
 */
#include "app/BrowserPool.h"

#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "browser/Browser.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::array kRoles{
    // role, object name, hidden, zoom (key, value), follows the sound switch, answer time-out
    BrowserRoleRow{BrowserRole::GameView, "WebB", false, settings::key::kViewZoom,
                   &ProgramSettings::viewZoom, true, true},
    BrowserRoleRow{BrowserRole::W2, "WebB2", false, settings::key::kW2Zoom,
                   &ProgramSettings::w2Zoom, true, false},
    BrowserRoleRow{BrowserRole::Inventory, "WebRuk", true, {}, nullptr, true, false},
    BrowserRoleRow{BrowserRole::Chat, "WebChat", true, {}, nullptr, true, true},
};

constexpr bool InEnumOrder() {
    for (std::size_t i = 0; i < kRoles.size(); ++i)
        if (std::size_t(kRoles[i].role) != i)
            return false;
    return true;
}
// Lookups index by the enum value, so a misplaced row stops the build instead of giving one role
// another's browser.
static_assert(InEnumOrder(), "one row per role, in the order of BrowserRole");

}  // namespace

std::span<const BrowserRoleRow> BrowserRoles() {
    return kRoles;
}

const BrowserRoleRow& BrowserRoleOf(BrowserRole role) {
    return kRoles.at(std::size_t(role));
}

Browser* MakeRoleBrowser(BrowserRole role, QObject* parent, const LazyBrowser::Factory& make,
                         int idleReleaseMs) {
    // The idle time is used for hidden roles alone; a shown role passes 0 and ignores the
    // argument.
    if (BrowserRoleOf(role).hidden)
        return new LazyBrowser(make, parent, idleReleaseMs);
    return new LazyBrowser(make, parent, 0, LazyBrowser::Visibility::Shown);
}

BrowserPool::BrowserPool(const Make& make, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("BrowserPool"));
    for (const BrowserRoleRow& row : kRoles) {
        Browser* b = make(row.role);
        // Get dereferences its entry without a check, so a missing browser has to stop
        // construction here.
        if (b == nullptr)
            throw std::logic_error(std::string("no browser for ") + row.objectName);
        b->setObjectName(QLatin1String(row.objectName));
        m_members.push_back(b);
    }
}

Browser& BrowserPool::Get(BrowserRole role) const {
    return *m_members.at(std::size_t(role));
}

void BrowserPool::SetMuted(bool muted) {
    for (const BrowserRoleRow& row : kRoles)
        if (row.followsMute)
            Get(row.role).SetAudioMuted(muted);
}

void BrowserPool::SetZoom(BrowserRole role, double factor) {
    if (!BrowserRoleOf(role).zoomKey.empty())
        Get(role).SetZoomFactor(factor);
}

void BrowserPool::SetAnswerTimeout(int ms) {
    for (const BrowserRoleRow& row : kRoles)
        if (row.answerTimeout)
            Get(row.role).SetAnswerTimeout(
                ms, cp1251::Text::FromBytes(std::string(BrowserPool::kNoAnswerTitle)));
}

void BrowserPool::FollowSettings(const Settings& settings) {
    Apply(settings, {});
    // The lambda holds a reference to the settings; Qt drops the connection when either the
    // settings or the pool is destroyed, so it is not called afterwards.
    connect(&settings, &Settings::Changed, this,
            [this, &settings](const QString& key) { Apply(settings, key.toStdString()); });
}

void BrowserPool::Apply(const Settings& settings, std::string_view key) {
    const bool all = key.empty();
    const ProgramSettings& now = settings.Program();
    if (all || key == settings::key::kViewMute)
        SetMuted(now.viewMute);
    // Seconds are clamped to one day before the multiplication, so the result is at most
    // 86,400,000 ms and fits an int; a setting of -5 becomes 0, which means no limit.
    if (all || key == settings::key::kHttpTotalTimeout)
        SetAnswerTimeout(std::clamp(now.httpTotalTimeout, 0, 24 * 3600) * 1000);
    // The key is tested first because a row without one has a null member pointer, which must not
    // be applied to the settings.
    for (const BrowserRoleRow& row : kRoles)
        if (!row.zoomKey.empty() && (all || key == row.zoomKey))
            SetZoom(row.role, now.*row.zoom);
}
