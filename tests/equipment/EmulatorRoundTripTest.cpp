// The panels against the game emulator: their requests reach it over HTTP, its pages come back
// through the legacy serialisation, and the world it keeps changes as the player asked. The
// browsers here load synchronously; the engine itself is left to the end-to-end test.
#include "app/BrowserPool.h"
#include "browser/LegacyMarkup.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "equipment/BackpackEntry.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"
#include "support/GameSim.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

namespace {

// A browser that fetches every request from the emulator with the session cookie and completes
// the answer at once. Frame loads resolve against the city's base URL, as the game's frames do.
class EmulatorBrowser : public Browser {
public:
    // The emulator is held by reference and must outlive the browser. The cookie is copied, so a
    // later login does not reach a browser that already exists.
    EmulatorBrowser(const GameSim& sim, std::string cookie, std::string location)
        : m_sim(sim), m_cookie(std::move(cookie)), m_location(std::move(location)) {}

    void Navigate(const cp1251::Text& url) override {
        // The answer is fetched and DocumentComplete emitted before this returns, so directly
        // connected handlers run inside the call and may send further requests from there.
        Complete(m_sim.Get(Url(url.bytes()), m_cookie));
    }
    // The frame name is ignored: the answer replaces the one markup this browser keeps, whichever
    // frame was meant.
    void NavigateFrame(const cp1251::Text&, const cp1251::Text& url) override {
        Complete(m_sim.Get(Base() + url.bytes(), m_cookie));
    }
    void Post(const cp1251::Text& url, const cp1251::Text&, const cp1251::Text& body) override {
        Complete(m_sim.Post(Url(url.bytes()), body.bytes(), m_cookie));
    }
    // The address stays the one given at construction; loading a page does not change it.
    [[nodiscard]] cp1251::Text LocationUrl() const override {
        return cp1251::Text::FromBytes(m_location);
    }
    [[nodiscard]] cp1251::Text LocationName() const override {
        return cp1251::Text::FromBytes(m_location);
    }
    [[nodiscard]] cp1251::Text DocumentMarkup() const override {
        return cp1251::Text::FromBytes(m_markup);
    }
    // Written pages go through the same conversion as fetched ones, but no DocumentComplete is
    // emitted for them.
    void WriteDocument(const cp1251::Text& html) override {
        m_markup = ToLegacyMarkup(html.bytes());
    }
    bool GoForward() override { return false; }
    bool Stop() override { return true; }
    void Paste() override {}
    void SetZoomFactor(double) override {}
    void SetAudioMuted(bool) override {}
    void SetAnswerTimeout(int, const cp1251::Text&) override {}
    void SetFailurePage(const cp1251::Text&) override {}
    void SetIdleRelease(int) override {}

private:
    [[nodiscard]] std::string Base() const { return m_sim.BaseUrl("capitalcity"); }
    // An address without a host (no city page loaded) goes to the sites' host, and fails there.
    [[nodiscard]] std::string Url(const std::string& url) const {
        // rfind with position 0 is a prefix test. "main.pl", for example, becomes the origin
        // followed by "/main.pl".
        return url.rfind("http://", 0) == 0 ? url : m_sim.Origin() + "/" + url;
    }
    // A status other than 200 fails the test but does not stop it: the body is still stored and
    // completion still signalled.
    void Complete(const GameSim::Reply& reply) {
        EXPECT_EQ(reply.status, 200) << reply.error;
        // The markup must be stored before the signal, because a handler that calls DocumentMarkup
        // would otherwise read the previous page.
        m_markup = ToLegacyMarkup(reply.body);
        emit DocumentComplete();
    }

    const GameSim& m_sim;
    std::string m_cookie;
    std::string m_location;
    std::string m_markup;
};

// Wires the two equipment panels to one emulator. Members are destroyed in reverse order, so sim
// and f, declared early, outlast the browsers, navigation and context built on them.
struct RoundTrip {
    RoundTrip() {
        sim.Reset(true);
        // Login comes before the browsers are built, since they copy the cookie in their
        // constructors.
        cookie = sim.Login("demo", "demo");
        // Points the cities at the emulator before the panels send a request, so city addresses
        // lead there.
        for (City& c : f.settings.cities.cities)
            c.baseUrl = sim.BaseUrl(c.key);
        gameView = std::make_unique<EmulatorBrowser>(sim, cookie, sim.BaseUrl() + "index.pl");
        backpackView = std::make_unique<EmulatorBrowser>(sim, cookie, "about:blank");
        nav = std::make_unique<GameNav>(*gameView, f.settings.cities, f.cacheBuster);
        // The game view and the inventory talk to the emulator, and other roles get the fixture's
        // fakes. The pointers handed out stay owned by the unique_ptr members, and the lambda
        // captures this, so the struct must stay in place.
        browsers = std::make_unique<BrowserPool>([this](BrowserRole role) -> Browser* {
            if (role == BrowserRole::GameView)
                return gameView.get();
            if (role == BrowserRole::Inventory)
                return backpackView.get();
            return &f.Fake(role);
        });
        ctx.reset(new ShellContext{f.config,
                                   *f.errorLog,
                                   f.dialogs,
                                   f.settings,
                                   f.http,
                                   *nav,
                                   *f.settingsModel,
                                   f.Dir(),
                                   {}});
        // The backpack panel has to exist first, because the take-off panel is given a reference
        // to it.
        ruk = new BackpackPanel(&f.host, *ctx, browsers->Get(BrowserRole::Inventory));
        snyt = new TakeOffPanel(&f.host, *ctx, *ruk);
        f.host.show();
    }

    // Names of the first 25 wearable backpack items and the weight text, from the world.
    void Expected(std::vector<std::string>& names, std::string& weight) const {
        const auto demo = sim.World()["characters"]["demo"];
        int mass = 0;
        names.clear();
        for (const auto& it : demo["backpack"]) {
            // The mass counts the whole backpack, including items that cannot be worn and those
            // beyond the 25 listed.
            mass += it["mass"].get<int>();
            if (it["wearable"] && names.size() < 25)
                names.push_back(it["name"]);
        }
        // The limit is 8 per point of strength: a mass of 25 with strength 15 gives "25/120".
        weight = std::to_string(mass) + "/" + std::to_string(8 * demo["strength"].get<int>());
    }

    void ExpectListMatchesTheWorld() const {
        std::vector<std::string> names;
        std::string weight;
        Expected(names, weight);
        EXPECT_EQ(ruk->BackpackTitle()->text().toStdString(), "Рюкзак: " + weight);
        // Entries count from 1 and names from 0. The unused entries are checked as well, so a row
        // left over from a longer list is caught.
        for (int k = 1; k <= 25; ++k) {
            const bool filled = k <= int(names.size());
            // isVisibleTo asks about visibility relative to the panel, so the check holds even
            // while the panel itself is not shown.
            EXPECT_EQ(ruk->Entry(k)->isVisibleTo(ruk), filled) << k;
            if (filled) {
                EXPECT_EQ(ruk->Entry(k)->text().toStdString(), names[k - 1]) << k;
            }
        }
        // One row makes 57 pixels and each further one adds 16, so 25 rows give 441. An empty list
        // keeps the height of one row, hence the max.
        EXPECT_EQ(ruk->height(), 57 + 16 * (std::max<int>(1, int(names.size())) - 1));
    }

    GameSim sim;
    std::string cookie;
    ShellFixture f;
    std::unique_ptr<EmulatorBrowser> gameView, backpackView;
    std::unique_ptr<GameNav> nav;
    std::unique_ptr<BrowserPool> browsers;
    std::unique_ptr<ShellContext> ctx;
    BackpackPanel* ruk;
    TakeOffPanel* snyt;
};

// The field must hold a string in each request; the JSON library throws on converting another
// type.
std::vector<std::string> Texts(const std::vector<nlohmann::json>& requests, const char* field) {
    std::vector<std::string> out;
    for (const auto& r : requests)
        out.push_back(r[field]);
    return out;
}

}  // namespace

TEST(EquipmentRoundTrip, PutOnAndTakeOffChangeTheWorldAndTheList) {
    RoundTrip t;
    // An empty cookie means the login failed, and the later checks would then fail for the wrong
    // reason.
    ASSERT_FALSE(t.cookie.empty());
    t.ruk->OpenBackpack();
    t.ExpectListMatchesTheWorld();
    // Copied before the click, because putting the item on changes the backpack it is taken from.
    const auto first = t.sim.World()["characters"]["demo"]["backpack"][0];
    // The panel skips items that cannot be worn, so Entry(1) is this item just when it is
    // wearable.
    ASSERT_TRUE(first["wearable"].get<bool>());

    // Putting on the first entry: the item is worn afterwards and the list is the new backpack.
    t.sim.Reset();
    // No waiting is needed after the click: the browsers finish inside their calls, so the world
    // and list can be compared at once.
    QTest::mouseClick(t.ruk->Entry(1), Qt::LeftButton);
    const auto worn = t.sim.World()["characters"]["demo"]["worn"];
    // Slot 9 is stored under the key "w9". The key must be confirmed before the next line, since
    // indexing a constant JSON object with a missing key is undefined.
    ASSERT_TRUE(worn.contains("w" + std::to_string(first["slot"].get<int>())));
    EXPECT_EQ(worn["w" + std::to_string(first["slot"].get<int>())]["code"], first["code"]);
    t.ExpectListMatchesTheWorld();
    const auto putOn = t.sim.Requests();
    ASSERT_EQ(putOn.size(), 2u);
    EXPECT_EQ(putOn[0]["normPath"], "/capitalcity/main.pl");
    // path keeps the double slash as sent, while normPath has it collapsed.
    EXPECT_EQ(putOn[0]["path"], "/capitalcity//main.pl");
    EXPECT_EQ(putOn[0]["params"][0][0], "set");
    // Parameters are kept in sending order as name and value pairs, so [0][1] is the value of the
    // first one.
    EXPECT_EQ(putOn[0]["params"][0][1], first["code"]);
    EXPECT_EQ(putOn[0]["params"][1][1], std::to_string(first["n"].get<long long>()));
    EXPECT_EQ(putOn[1]["method"], "POST");
    EXPECT_EQ(putOn[1]["normPath"], "/capitalcity/battle.pl");

    // "Шапка" with the backpack open: take-off, return post, then the list again, in order.
    t.sim.Reset();
    t.snyt->findChild<QPushButton*>("XPButton25")->click();
    // Matching goes by the normalised path, so the list request sent to "//main.pl" is counted
    // here too.
    const auto takeOff = t.sim.RequestsTo("/capitalcity/main.pl");
    ASSERT_EQ(takeOff.size(), 3u);
    EXPECT_EQ(Texts(takeOff, "method"), (std::vector<std::string>{"GET", "POST", "GET"}));
    // Just the start is compared, because more follows the "&" in this query.
    EXPECT_EQ(takeOff[0]["query"].get<std::string>().rfind("setdown=w9&", 0), 0u);
    EXPECT_EQ(takeOff[1]["bodyText"], "top=Вернуться");
    EXPECT_EQ(takeOff[2]["path"], "/capitalcity//main.pl");
    EXPECT_EQ(takeOff[2]["query"].get<std::string>().rfind("edit=1&", 0), 0u);
    EXPECT_FALSE(t.sim.World()["characters"]["demo"]["worn"].contains("w9"));
    t.ExpectListMatchesTheWorld();

    // "Все": the fixed request; nothing is worn afterwards.
    t.sim.Reset();
    t.snyt->findChild<QPushButton*>("XPButton36")->click();
    const auto all = t.sim.RequestsTo("/capitalcity/main.pl");
    ASSERT_EQ(all.size(), 3u);
    // Unlike the single slot, this query is compared whole: nothing may follow "all".
    EXPECT_EQ(all[0]["query"], "setdown=all");
    EXPECT_TRUE(t.sim.World()["characters"]["demo"]["worn"].empty());
    t.ExpectListMatchesTheWorld();
}
