// The emulator as the real engine meets it: retries of a dropped request, kept pages, the
// hand-over to another city's host.
#include "browser/WebEngineBrowser.h"

#include "common/Cp1251.h"
#include "common/Text.h"
#include "support/GameSim.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <memory>

namespace {

std::string Utf8(const nlohmann::json& j) {
    return j.is_string() ? j.get<std::string>() : "";
}

class GameSimEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = MakeBrowserProfile(m_dir.path() + "/profile");
        m_browser = std::make_unique<WebEngineBrowser>(m_profile);
    }
    void TearDown() override {
        m_browser.reset();  // the page goes before its profile
        delete m_profile;
        EXPECT_TRUE(RemoveProfileFolder(m_dir));
    }

    // Runs `start` and waits for the browser's next DocumentComplete.
    bool Load(const std::function<void()>& start, int ms = 15000) {
        QSignalSpy done(m_browser.get(), &Browser::DocumentComplete);
        start();
        return WaitUntil([&] { return done.count() > 0; }, ms);
    }
    bool Enter(const std::string& login, const std::string& password) {
        const std::string body = "login=" + text::PercentEncode(cp1251::FromUtf8(login)) +
                                 "&psw=" + text::PercentEncode(password);
        return Load([&] {
                   m_browser->Post(cp1251::Text::FromBytes(m_sim.BaseUrl() + "enter.pl"), ""_gt,
                                   cp1251::Text::FromBytes(body));
               }) &&
               m_browser->LocationUrl().bytes().find("/index.pl") != std::string::npos;
    }

    GameSim m_sim;
    QTemporaryDir m_dir;
    QWebEngineProfile* m_profile = nullptr;
    std::unique_ptr<WebEngineBrowser> m_browser;
};

// However often the engine sends a dropped request again, it is one request in the record.
TEST_F(GameSimEngineTest, ADroppedMoveIsRecordedOnce) {
    ASSERT_TRUE(Enter("demo", "demo"));
    const std::string path = "/capitalcity/city.pl";
    m_sim.Fault(path, 0, 0, true);
    m_sim.Reset();
    ASSERT_TRUE(Load([&] {
        m_browser->Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "city.pl?level100=4711"));
    }));
    WaitUntil([] { return false; }, 1000);  // room for retries
    const auto moves = m_sim.RequestsTo(path);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Utf8(moves[0]["fault"]), "drop");
    EXPECT_GE(moves[0]["retries"].get<int>(), 1);  // the engine sends a dropped GET again
    EXPECT_EQ(Utf8(moves[0]["queryText"]), "level100=4711");
}

// A frame page fetched again without asking for a fresh copy comes from the engine's cache: only
// a client that asks for fresh pages sees the game's answer.
TEST_F(GameSimEngineTest, AFramePageIsKeptUnlessAFreshOneIsAskedFor) {
    ASSERT_TRUE(Enter("demo", "demo"));
    const std::string url = m_sim.BaseUrl() + "ch.pl?online=1&n=&55";
    ASSERT_TRUE(Load([&] { m_browser->Navigate(cp1251::Text::FromBytes(url)); }));
    ASSERT_TRUE(
        Load([&] { m_browser->Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "main.pl")); }));
    m_sim.Reset();
    ASSERT_TRUE(Load([&] { m_browser->Navigate(cp1251::Text::FromBytes(url)); }));
    EXPECT_TRUE(m_sim.RequestsTo("/capitalcity/ch.pl").empty());
    // The frames of the frameset are fetched fresh.
    ASSERT_TRUE(
        Load([&] { m_browser->Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "index.pl")); }));
    ASSERT_TRUE(
        WaitUntil([&] { return !m_sim.RequestsTo("/capitalcity/main.pl").empty(); }, 10000));
    EXPECT_TRUE(m_sim.RequestsTo("/capitalcity/main.pl")[0]["noCache"].get<bool>());
}

// A character of another city follows the hand-over to that city's host; its pages come from
// there, and the capital's host refuses them.
TEST_F(GameSimEngineTest, AnotherCitysCharacterLandsOnItsHost) {
    ASSERT_TRUE(Enter("Лучник", "luk"));
    EXPECT_EQ(m_browser->LocationUrl().bytes(), m_sim.BaseUrl("angelscity") + "index.pl");
    ASSERT_TRUE(WaitUntil([&] { return !m_sim.RequestsTo("/angelscity/main.pl").empty(); }, 10000));
    EXPECT_EQ(Utf8(m_sim.RequestsTo("/angelscity/main.pl")[0]["host"]),
              m_sim.CityHost("angelscity"));
    m_sim.Reset();
    ASSERT_TRUE(Load([&] {
        m_browser->Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "city.pl?level102=9"));
    }));
    ASSERT_EQ(m_sim.RequestsTo("/capitalcity/city.pl").size(), 1u);
    EXPECT_NE(Utf8(m_sim.RequestsTo("/capitalcity/city.pl")[0]["refused"]), "");
    EXPECT_EQ(m_sim.World()["characters"]["Лучник"]["room"], 100);
}

}  // namespace
