// Entering the game and walking the city with the real engine against the emulator.
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "session/AutorizePanel.h"
#include "session/GameNav.h"
#include "session/PanelMap.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QPushButton>

namespace {

std::vector<nlohmann::json> Posts(const GameSim& sim, const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : sim.RequestsTo(path))
        if (Utf8(r["method"]) == "POST")
            out.push_back(r);
    return out;
}

}  // namespace

TEST(SessionE2E, LoginFromThePanelShowsTheCityFrameset) {
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    EXPECT_NE(shell.Ctx().webB.LocationUrl().find("capitalcity"), std::string::npos);
    EXPECT_EQ(shell.Ctx().nav.CityBaseUrl(), shell.sim.BaseUrl("capitalcity"));
    EXPECT_EQ(AutorizePanel::Find(shell.Form().PanelHost())->CurrentLogin(), "demo");

    const auto posts = Posts(shell.sim, "/capitalcity/enter.pl");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Param(posts[0], "login"), "demo");
    EXPECT_EQ(Param(posts[0], "psw"), "demo");
    // The saved password is not stored in the clear.
    EXPECT_EQ(shell.Ctx().config.Read(0), "demo");
    EXPECT_EQ(shell.Ctx().config.Read(1).rfind("sbx1:", 0), 0u);
}

struct Player {
    std::string login, password, city;  // UTF-8
    bool onTheStreet;                   // the square's routes move only a character already outside
};

void PrintTo(const Player& p, std::ostream* os) {
    *os << p.login << "@" << p.city;
}

class MapE2E : public ::testing::TestWithParam<Player> {};

// The map's shop button, for a character of the capital and one of another city: every request
// goes to the character's own city host.
TEST_P(MapE2E, ShopButtonSendsBothMovesAndTheOnlineListInOrder) {
    const Player& p = GetParam();
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel(cp1251::FromUtf8(p.login), p.password));
    EXPECT_EQ(shell.Ctx().nav.CityBaseUrl(), shell.sim.BaseUrl(p.city));
    const std::string cityPath = "/" + p.city + "/city.pl";
    const std::string chatPath = "/" + p.city + "/ch.pl";
    // The frameset's own requests first (the chat frame and the online list), so that none of
    // them, late under latency, is taken for one of the map's.
    ASSERT_TRUE(shell.WaitForRequest(chatPath, 2));
    ASSERT_TRUE(shell.WaitForRequest("/" + p.city + "/main.pl"));
    shell.sim.Reset();

    auto* map = shell.Form().PanelHost()->findChild<PanelMap*>("PanelMap");
    ASSERT_NE(map, nullptr);
    map->ToggleMapPanel();
    map->findChild<QPushButton*>("XPButton14")->click();
    EXPECT_TRUE(map->isHidden());

    ASSERT_TRUE(WaitUntil(
        [&] {
            int moves = 0, online = 0;
            for (const auto& r : shell.sim.Requests()) {
                if (Utf8(r["normPath"]) == cityPath)
                    ++moves;
                if (Utf8(r["normPath"]) == chatPath &&
                    Utf8(r["queryText"]).rfind("online=1", 0) == 0)
                    ++online;
            }
            return moves >= 2 && online >= 1;
        },
        20000));
    std::vector<std::string> seen;
    for (const auto& r : shell.sim.Requests()) {
        const std::string path = Utf8(r["normPath"]);
        const std::string query = Utf8(r["queryText"]);
        if (path == cityPath || (path == chatPath && query.rfind("online=1", 0) == 0))
            seen.push_back(path + "?" + query);
        if (!Utf8(r["city"]).empty()) {
            EXPECT_EQ(Utf8(r["host"]), shell.sim.CityHost(p.city)) << path;
            EXPECT_EQ(Utf8(r["refused"]), "") << path;
        }
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].rfind(cityPath + "?level100=", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind(cityPath + "?level102=", 0), 0u) << seen[1];
    EXPECT_EQ(seen[2].rfind(chatPath + "?online=1&n=&", 0), 0u) << seen[2];
    auto number = [](const std::string& s) { return s.substr(s.find_last_of("=&") + 1); };
    EXPECT_NE(number(seen[0]), number(seen[1]));
    EXPECT_NE(number(seen[1]), number(seen[2]));
    if (p.onTheStreet) {
        EXPECT_TRUE(WaitUntil(
            [&] { return shell.sim.World()["characters"][p.login]["room"] == 102; }, 10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Cities, MapE2E,
                         ::testing::Values(Player{"demo", "demo", "capitalcity", false},
                                           Player{"Лучник", "luk", "angelscity", true}),
                         [](const auto& info) { return info.param.city; });

TEST(SessionE2E, PostIntoMainCarriesCyrillicIntactAndPagesReadInLegacyForm) {
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    shell.sim.Reset();
    shell.Ctx().nav.PostFrame("main.pl", "main", "top=Вернуться"_w);
    ASSERT_TRUE(
        WaitUntil([&] { return !Posts(shell.sim, "/capitalcity/main.pl").empty(); }, 15000));
    EXPECT_EQ(Param(Posts(shell.sim, "/capitalcity/main.pl")[0], "top"), "Вернуться");

    // The inventory page, read as the backpack reader reads it.
    bool complete = false;
    QObject::connect(&shell.Ctx().webRuk, &Browser::DocumentComplete, [&] { complete = true; });
    shell.Ctx().webRuk.Navigate(shell.Ctx().nav.CityBaseUrl() + "/main.pl?edit=1&123");
    ASSERT_TRUE(WaitUntil([&] { return complete; }, 20000));
    std::string holder;
    const std::string page = DocumentText(shell.Ctx().webRuk, holder);
    EXPECT_EQ(page.rfind("  <HTML", 0), 0u);
    EXPECT_NE(page.find("<!--Рюкзак-->"_w), std::string::npos);
    EXPECT_NE(page.find("Рюкзак (масса:"_w), std::string::npos);
    EXPECT_NE(page.find("</FONT><BR>"), std::string::npos);
    EXPECT_NE(page.find("<A href=\"/encicl/object/"), std::string::npos);
    EXPECT_NE(page.find("_blank>"), std::string::npos);
    EXPECT_NE(page.find("\r\n"), std::string::npos);
}
