// The browsers by role: one table row makes a role, with its object name and its lazy or eager
// making, and every browser-wide setting reaches each role it is for, whether the role's browser
// is made before the setting or after it.
#include "app/BrowserPool.h"
#include "app/Settings.h"
#include "app/SettingsTable.h"
#include "common/Cp1251.h"
#include "support/FakeBrowser.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Role = BrowserRole;

// The engine browsers made, each a FakeBrowser; a hidden role's is a child of its stand-in.
struct Made {
    std::vector<FakeBrowser*> browsers;
    LazyBrowser::Factory Factory() {
        return [this](QObject* parent) -> Browser* {
            browsers.push_back(new FakeBrowser(parent));
            return browsers.back();
        };
    }
};

struct Pool {
    explicit Pool(int idleReleaseMs = 700)
        : pool([this, idleReleaseMs](Role role) {
              return MakeRoleBrowser(role, &owner, made.Factory(), idleReleaseMs);
          }) {}
    // The engine browser behind `role`; made by a first request when it is not yet.
    FakeBrowser& Real(Role role) {
        Browser& b = pool.Get(role);
        if (b.findChild<FakeBrowser*>() == nullptr)
            b.Navigate("http://127.0.0.1/first.pl"_gt);
        return *b.findChild<FakeBrowser*>();
    }

    QObject owner;
    Made made;
    BrowserPool pool;
};

}  // namespace

TEST(BrowserPool, EveryRoleIsOneRowAndGetsABrowserNamedAfterIt) {
    Pool p;
    std::set<std::string> names;
    std::set<Browser*> members;
    for (std::size_t i = 0; i < BrowserRoles().size(); ++i) {
        const BrowserRoleRow& row = BrowserRoles()[i];
        EXPECT_EQ(std::size_t(row.role), i) << row.objectName;
        EXPECT_EQ(&BrowserRoleOf(row.role), &row);
        Browser& b = p.pool.Get(row.role);
        EXPECT_EQ(b.objectName(), QLatin1String(row.objectName));
        EXPECT_EQ(p.owner.findChild<Browser*>(QLatin1String(row.objectName)), &b);
        names.insert(row.objectName);
        members.insert(&b);
    }
    // The names tests and tools find the browsers by.
    EXPECT_EQ(names, (std::set<std::string>{"WebB", "WebB2", "WebRuk", "WebChat"}));
    EXPECT_EQ(members.size(), BrowserRoles().size());
}

// Each role × each browser-wide setting, the role's browser made before the setting and after.
TEST(BrowserPool, EveryBrowserWideSettingReachesEachRoleItIsForMadeBeforeOrAfter) {
    struct Setting {
        const char* name;
        std::function<void(BrowserPool&, Role)> set;
        std::function<bool(const FakeBrowser&)> took;
    };
    const std::vector<Setting> settings = {
        {"mute", [](BrowserPool& pool, Role) { pool.SetMuted(true); },
         [](const FakeBrowser& b) { return b.Muted(); }},
        {"zoom", [](BrowserPool& pool, Role role) { pool.SetZoom(role, 1.5); },
         [](const FakeBrowser& b) { return b.Zoom() == 1.5; }},
        {"answer time-out", [](BrowserPool& pool, Role) { pool.SetAnswerTimeout(4000); },
         [](const FakeBrowser& b) {
             return b.AnswerTimeoutMs() == 4000 && b.NoAnswerTitle() == "Сервер игры не отвечает"_w;
         }},
    };
    // Which settings each role takes: the game view and W2 their zooms, the game view and the
    // chat a page of their own for a load with no answer, every browser the sound switch.
    const std::map<Role, std::set<std::string>> takes = {
        {Role::GameView, {"mute", "zoom", "answer time-out"}},
        {Role::W2, {"mute", "zoom"}},
        {Role::Inventory, {"mute"}},
        {Role::Chat, {"mute", "answer time-out"}},
    };
    ASSERT_EQ(takes.size(), BrowserRoles().size()) << "a role without its expected settings";
    for (const BrowserRoleRow& row : BrowserRoles())
        for (const Setting& setting : settings)
            for (const bool madeFirst : {true, false}) {
                Pool p;
                if (madeFirst)
                    (void)p.Real(row.role);
                setting.set(p.pool, row.role);
                const bool expected = takes.at(row.role).count(setting.name) > 0;
                EXPECT_EQ(setting.took(p.Real(row.role)), expected)
                    << row.objectName << " " << setting.name
                    << (madeFirst ? " made first" : " made later");
            }
}

// Every role waits for its first use, so no engine runs before the window is drawn; a shown
// role has its view for the window to lay out from the start. Only the hidden ones give their
// page back when idle.
TEST(BrowserPool, EveryBrowserWaitsForItsFirstUseAndOnlyTheHiddenOnesGiveTheirPageBack) {
    Pool p;
    EXPECT_TRUE(p.made.browsers.empty());
    for (const BrowserRoleRow& row : BrowserRoles()) {
        Browser& b = p.pool.Get(row.role);
        EXPECT_NE(qobject_cast<LazyBrowser*>(&b), nullptr) << row.objectName;
        EXPECT_EQ(b.parent(), &p.owner) << row.objectName;
        EXPECT_EQ(b.View() != nullptr, !row.hidden) << row.objectName;
    }
    EXPECT_TRUE(p.made.browsers.empty());
    for (const Role shown : {Role::GameView, Role::W2})
        EXPECT_EQ(p.Real(shown).IdleReleaseMs(), 0);
    for (const Role hidden : {Role::Inventory, Role::Chat})
        EXPECT_EQ(p.Real(hidden).IdleReleaseMs(), 700);
    EXPECT_EQ(p.made.browsers.size(), 4u);
    EXPECT_GT(kHiddenIdleReleaseMs, 0);
    EXPECT_LE(2 * kHiddenIdleReleaseMs, 55000);  // discarded within a minute of idling
}

// The zooms, the sound switch and the answer time-out come from the settings object, at once
// and whenever they change.
TEST(BrowserPool, FollowsTheSettingsWhoeverSetsThem) {
    ShellFixture f;
    EXPECT_EQ(f.gameView.AnswerTimeoutMs(), f.settings.httpTotalTimeout * 1000);
    EXPECT_EQ(f.chatView.AnswerTimeoutMs(), f.settings.httpTotalTimeout * 1000);
    f.settingsModel->SetZoom(settings::key::kViewZoom, 1.25);
    f.settingsModel->SetZoom(settings::key::kW2Zoom, 0.75);
    f.settingsModel->SetFlag(settings::key::kViewMute, true);
    f.settingsModel->SetNumber(settings::key::kHttpTotalTimeout, 7);
    EXPECT_DOUBLE_EQ(f.gameView.Zoom(), 1.25);
    EXPECT_DOUBLE_EQ(f.w2View.Zoom(), 0.75);
    for (const BrowserRoleRow& row : BrowserRoles())
        EXPECT_TRUE(f.Fake(row.role).Muted()) << row.objectName;
    EXPECT_EQ(f.gameView.AnswerTimeoutMs(), 7000);
    EXPECT_EQ(f.chatView.AnswerTimeoutMs(), 7000);
    EXPECT_EQ(f.backpackView.AnswerTimeoutMs(), 0);
}
