// Entering the game and walking the city with the real engine against the emulator.
#include "app/BrowserPool.h"
#include "app/ConfigStore.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "session/GameNav.h"
#include "session/LoginPanel.h"
#include "session/MapPanel.h"
#include "support/EngineOf.h"
#include "support/LiveShell.h"
#include "support/SimRecord.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

std::vector<nlohmann::json> Posts(const GameSim& sim, const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : sim.RequestsTo(path))
        if (Utf8(r["method"]) == "POST")
            out.push_back(r);
    return out;
}

// A loopback port nothing listens on: taken from the system, then let go.
int ClosedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        ADD_FAILURE() << "no loopback port";
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

TEST(SessionE2E, LoginFromThePanelShowsTheCityFrameset) {
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    EXPECT_NE(shell.Form()
                  .Browsers()
                  .Get(BrowserRole::GameView)
                  .LocationUrl()
                  .bytes()
                  .find("capitalcity"),
              std::string::npos);
    EXPECT_EQ(shell.Ctx().nav.CityBaseUrl(), shell.sim.BaseUrl("capitalcity"));
    EXPECT_EQ(LoginPanel::Find(shell.Form().PanelHost())->CurrentLogin(), "demo");

    const auto posts = Posts(shell.sim, "/capitalcity/enter.pl");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Param(posts[0], "login"), "demo");
    EXPECT_EQ(Param(posts[0], "psw"), "demo");
    // The saved password is not stored in the clear.
    EXPECT_EQ(shell.Ctx().config.Read(0).bytes(), "demo");
    EXPECT_EQ(shell.Ctx().config.Read(1).bytes().rfind("sbx1:", 0), 0u);
}

// As a player logs in: a click into "Логин" empties it, a later click keeps what was typed, and
// "Ok" on the untouched panel keeps no pair; the pair is then removed through "Удалить…" and
// config.ex holds no login.
TEST(SessionE2E, TypedLoginSurvivesAClickAndARemovedPairLeavesTheFile) {
    LiveShell shell;
    LoginPanel* panel = LoginPanel::Find(shell.Form().PanelHost());
    ASSERT_NE(panel, nullptr);
    panel->OtherLoginItem()->trigger();
    QTest::mouseClick(panel->findChild<QPushButton*>("XPButton1"), Qt::LeftButton);
    ASSERT_TRUE(panel->isVisible());
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);
    QTest::keyClicks(panel->LoginEdit(), "de");
    QTest::mouseClick(panel->LoginEdit(), Qt::LeftButton);
    panel->LoginEdit()->end(false);
    QTest::keyClicks(panel->LoginEdit(), "mo");
    QTest::mouseClick(panel->PasswordEdit(), Qt::LeftButton);
    QTest::keyClicks(panel->PasswordEdit(), "demo");
    QTest::mouseClick(panel->PasswordEdit(), Qt::LeftButton);
    bool framesetComplete = false;
    const QMetaObject::Connection watch = QObject::connect(
        &shell.Form().Browsers().Get(BrowserRole::GameView), &Browser::DocumentComplete, [&] {
            framesetComplete = shell.Form()
                                   .Browsers()
                                   .Get(BrowserRole::GameView)
                                   .LocationUrl()
                                   .bytes()
                                   .find("/index.pl") != std::string::npos;
        });
    QTest::keyClick(panel->PasswordEdit(), Qt::Key_Return);
    const bool loggedIn = WaitUntil([&] { return framesetComplete; }, 20000);
    QObject::disconnect(watch);
    ASSERT_TRUE(loggedIn);

    const auto posts = Posts(shell.sim, "/capitalcity/enter.pl");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Param(posts[0], "login"), "demo");
    EXPECT_EQ(Param(posts[0], "psw"), "demo");
    ConfigStore stored;
    ASSERT_EQ(stored.LoadConfig(shell.Dir()), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(stored.Read(0).bytes(), "demo");
    EXPECT_EQ(stored.Read(2).bytes(), "") << "no placeholder pair";

    panel->RemoveLoginItem(1)->trigger();
    ASSERT_EQ(stored.LoadConfig(shell.Dir()), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(stored.Read(0).bytes(), "");
    EXPECT_EQ(stored.Read(1).bytes(), "");
    EXPECT_FALSE(panel->SavedLoginItem(1)->isVisible());
    EXPECT_TRUE(shell.dialogs.shown.empty());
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

    auto* map = shell.Form().PanelHost()->findChild<MapPanel*>("PanelMap");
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
    shell.Ctx().nav.PostFrame("main.pl"_gt, "main"_gt, "top=Вернуться"_gt);
    ASSERT_TRUE(
        WaitUntil([&] { return !Posts(shell.sim, "/capitalcity/main.pl").empty(); }, 15000));
    EXPECT_EQ(Param(Posts(shell.sim, "/capitalcity/main.pl")[0], "top"), "Вернуться");

    // The inventory page, read as the backpack reader reads it.
    bool complete = false;
    QObject::connect(&shell.Form().Browsers().Get(BrowserRole::Inventory),
                     &Browser::DocumentComplete, [&] { complete = true; });
    shell.Form()
        .Browsers()
        .Get(BrowserRole::Inventory)
        .Navigate(cp1251::Text::FromBytes(shell.Ctx().nav.CityBaseUrl() + "/main.pl?edit=1&123"));
    ASSERT_TRUE(WaitUntil([&] { return complete; }, 20000));
    std::string holder;
    const std::string page =
        DocumentText(shell.Form().Browsers().Get(BrowserRole::Inventory), holder);
    EXPECT_EQ(page.rfind("  <HTML", 0), 0u);
    EXPECT_NE(page.find("<!--Рюкзак-->"_w), std::string::npos);
    EXPECT_NE(page.find("Рюкзак (масса:"_w), std::string::npos);
    EXPECT_NE(page.find("</FONT><BR>"), std::string::npos);
    EXPECT_NE(page.find("<A href=\"/encicl/object/"), std::string::npos);
    EXPECT_NE(page.find("_blank>"), std::string::npos);
    EXPECT_NE(page.find("\r\n"), std::string::npos);
}

// The city's frame documents that reached the game, in order, as "script?query": the room
// pages, the moves and the online lists.
std::vector<std::string> FrameRequests(const GameSim& sim,
                                       const std::string& city = "capitalcity") {
    std::vector<std::string> seen;
    const std::string at = "/" + city + "/";
    for (const auto& r : sim.Requests()) {
        const std::string path = Utf8(r["normPath"]);
        const std::string query = Utf8(r["queryText"]);
        if (path == at + "main.pl" || path == at + "city.pl" ||
            (path == at + "ch.pl" && query.rfind("online=1", 0) == 0))
            seen.push_back(path.substr(path.rfind('/') + 1) + "?" + query);
    }
    return seen;
}

std::string Joined(const std::vector<std::string>& seen) {
    std::string all;
    for (const auto& s : seen)
        all += s + " ";
    return all;
}

void ClickShop(LiveShell& shell) {
    auto* map = shell.Form().PanelHost()->findChild<MapPanel*>("PanelMap");
    ASSERT_NE(map, nullptr);
    map->ToggleMapPanel();
    map->findChild<QPushButton*>("XPButton14")->click();
}

// A map click made while the login's answer is still on its way: the moves go into the new
// frameset, after its frames' own first loads, in order.
TEST(SessionE2E, ShopRightAfterTheLoginPostGoesIntoTheNewFrameset) {
    LiveShell shell;
    shell.sim.Fault("/capitalcity/enter.pl", 700);
    ASSERT_TRUE(shell.EnterFromPanel("demo", "demo"));
    ClickShop(shell);
    ASSERT_TRUE(WaitUntil([&] { return FrameRequests(shell.sim).size() >= 5; }, 20000));
    WaitUntil([] { return false; }, 500);  // nothing more comes
    const auto seen = FrameRequests(shell.sim);
    const auto at = [&](const std::string& prefix) {
        return std::find_if(seen.begin(), seen.end(),
                            [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }) -
               seen.begin();
    };
    SCOPED_TRACE(Joined(seen));
    ASSERT_EQ(seen.size(), 5u);
    // Each frame's own first load, then the click's requests into it; the three in order.
    EXPECT_LT(at("main.pl?"), at("city.pl?level100="));
    EXPECT_LT(at("city.pl?level100="), at("city.pl?level102="));
    EXPECT_LT(at("city.pl?level102="), 4);
    EXPECT_LT(at("ch.pl?online=1&n=&0"), 4);
    EXPECT_EQ(seen[4].rfind("ch.pl?online=1&n=&", 0), 0u);
    EXPECT_EQ(shell.sim.RequestsTo("/capitalcity/enter.pl").size(), 1u);
}

// With every image of the city 2 s late, the shop's requests follow each other as their answers
// come, not as the answers' images do. Лучник stands on the square, so each move brings a room
// page with an image not seen before.
TEST(SessionE2E, ShopDoesNotWaitForTheImagesOfEachAnswer) {
    static constexpr int kImageDelayMs = 2000;
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel("Лучник"_w, "luk"));
    shell.sim.Fault("/angelscity/i/*", kImageDelayMs);
    shell.sim.Reset();
    QElapsedTimer clock;
    clock.start();
    ClickShop(shell);
    ASSERT_TRUE(
        WaitUntil([&] { return FrameRequests(shell.sim, "angelscity").size() >= 3; }, 20000));
    const qint64 took = clock.elapsed();
    const auto seen = FrameRequests(shell.sim, "angelscity");
    SCOPED_TRACE(Joined(seen));
    EXPECT_EQ(seen[0].rfind("city.pl?level100=", 0), 0u);
    EXPECT_EQ(seen[1].rfind("city.pl?level102=", 0), 0u);
    EXPECT_EQ(seen[2].rfind("ch.pl?online=1&n=&", 0), 0u);
    EXPECT_LT(took, kImageDelayMs * 3 / 4) << "the three requests took " << took << " ms";
    RecordProperty("shopMs", int(took));
    // The room pages' images were asked for, and held back.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& r : shell.sim.Requests())
                if (Utf8(r["normPath"]).rfind("/angelscity/i/rooms/", 0) == 0 &&
                    Utf8(r["fault"]) == "delay")
                    return true;
            return false;
        },
        5000));
    shell.sim.ClearFaults();
}

// A game server that takes the login and never answers: after the HTTP total time-out the main
// browser says so with the address, and the error log has a line.
TEST(SessionE2E, LoginToAServerThatNeverAnswersEndsInOurPage) {
    LiveShell shell(true, [](ProgramSettings& s) { s.httpTotalTimeout = 2; });
    shell.sim.Stall("/capitalcity/enter.pl");
    const std::string enter = shell.sim.BaseUrl("capitalcity") + "enter.pl";
    Browser& gameView = shell.Form().Browsers().Get(BrowserRole::GameView);
    bool complete = false;
    QObject::connect(&gameView, &Browser::DocumentComplete, [&] { complete = true; });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(shell.EnterFromPanel("demo", "demo"));
    ASSERT_TRUE(WaitUntil([&] { return complete; }, 15000));
    EXPECT_GE(clock.elapsed(), 1900);
    const std::string page = gameView.DocumentMarkup().bytes();
    EXPECT_NE(page.find("Сервер игры не отвечает"_w), std::string::npos) << cp1251::ToUtf8(page);
    EXPECT_NE(page.find(enter), std::string::npos);
    const auto& log = shell.Ctx().errorLog.Lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Сервер игры не отвечает: "_w + enter), std::string::npos)
        << cp1251::ToUtf8(log[0]);
    shell.sim.ClearFaults();
}

// A load of the game view that fails (refused, dropped without an answer) ends in our page with
// the address, the reason and "Повторить", and one line of the error log; "Повторить" asks again
// and counts on that page only. A server's own error page stays as it is.
TEST(SessionE2E, AFailedLoadEndsInOurPageWithRetry) {
    LiveShell shell;
    Browser& gameView = shell.Form().Browsers().Get(BrowserRole::GameView);
    auto& engine = EngineOf(gameView);
    int completed = 0;
    QObject::connect(&gameView, &Browser::DocumentComplete, [&] { ++completed; });
    const auto load = [&](const std::string& url) {
        const int before = completed;
        gameView.Navigate(cp1251::Text::FromBytes(url));
        return WaitUntil([&] { return completed > before; }, 20000);
    };
    const auto& log = shell.Ctx().errorLog.Lines();
    const std::string title = "Страница игры не открылась"_w;

    const struct {
        std::string url;
        std::string reason;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) +
             "/capitalcity/main.pl?q=<b>x</b>",
         "сервер отказал в соединении"_w},
        {shell.sim.BaseUrl("capitalcity") + "inf.pl?login=demo",
         "сервер закрыл соединение, ничего не ответив"_w},
    };
    shell.sim.Fault("/capitalcity/inf.pl", 0, 0, true);  // dropped without an answer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::size_t lines = log.size();
        ASSERT_TRUE(load(c.url));
        const std::string page = gameView.DocumentMarkup().bytes();
        EXPECT_EQ(gameView.LocationName().bytes(), title);
        for (const std::string& part : {title, c.reason, "Повторить"_w})
            EXPECT_NE(page.find(part), std::string::npos) << cp1251::ToUtf8(page);
        EXPECT_EQ(page.find("<B>"), std::string::npos) << cp1251::ToUtf8(page);
        EXPECT_EQ(page.find("Chrom"), std::string::npos);
        ASSERT_EQ(log.size(), lines + 1);
        const std::string where = c.url.substr(0, c.url.find('?'));
        EXPECT_NE(log.back().find(title + ": " + where), std::string::npos)
            << cp1251::ToUtf8(log.back());
        EXPECT_NE(log.back().find(c.reason), std::string::npos) << cp1251::ToUtf8(log.back());
    }

    // "Повторить" asks the game again, which now answers.
    shell.sim.ClearFaults();
    shell.sim.Reset();
    const std::size_t lines = log.size();
    const int before = completed;
    engine.Page()->runJavaScript(QStringLiteral("document.querySelector('a').click()"));
    ASSERT_TRUE(shell.WaitForRequest("/capitalcity/inf.pl"));
    ASSERT_TRUE(WaitUntil([&] { return completed > before; }, 20000));
    EXPECT_EQ(gameView.DocumentMarkup().bytes().find(title), std::string::npos);
    EXPECT_EQ(log.size(), lines);

    // The same link in a game page does nothing.
    engine.Page()->runJavaScript(
        QStringLiteral("var a = document.createElement('a'); a.href = '%1retry';"
                       "document.body.appendChild(a); a.click();")
            .arg(QLatin1String(Browser::kLocalLinkPrefix)));
    QTest::qWait(1000);
    EXPECT_EQ(shell.sim.RequestsTo("/capitalcity/inf.pl").size(), 1u);

    // An error status with the server's page: that page, no line.
    shell.sim.Fault("/capitalcity/main.pl", 0, 500);
    ASSERT_TRUE(load(shell.sim.BaseUrl("capitalcity") + "main.pl"));
    EXPECT_EQ(gameView.DocumentMarkup().bytes().find(title), std::string::npos);
    EXPECT_EQ(log.size(), lines);
    shell.sim.ClearFaults();
}
