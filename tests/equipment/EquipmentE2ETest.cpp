// Putting on and taking off with the real engine in the real main window against the emulator.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "browser/WebEngineBrowser.h"
#include "common/Cp1251.h"
#include "equipment/BackpackEntry.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"
#include "support/LiveShell.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

namespace {

std::string Utf8(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

struct Backpack {
    std::vector<std::string> names;  // the first 25 items that can be put on
    std::string title;
};

Backpack FromWorld(const GameSim& sim) {
    const auto demo = sim.World()["characters"]["demo"];
    Backpack b;
    int mass = 0;
    for (const auto& it : demo["backpack"]) {
        mass += it["mass"].get<int>();
        if (it["wearable"].get<bool>() && b.names.size() < 25)
            b.names.push_back(Utf8(it["name"]));
    }
    b.title =
        "Рюкзак: " + std::to_string(mass) + "/" + std::to_string(8 * demo["strength"].get<int>());
    return b;
}

// True once the panel lists exactly `expected`, with the title.
bool Shows(const BackpackPanel& ruk, const Backpack& expected) {
    if (ruk.BackpackTitle()->text().toStdString() != expected.title)
        return false;
    for (int k = 1; k <= 25; ++k) {
        const bool filled = k <= int(expected.names.size());
        if (ruk.Entry(k)->isVisibleTo(&ruk) != filled)
            return false;
        if (filled && ruk.Entry(k)->text().toStdString() != expected.names[k - 1])
            return false;
    }
    return ruk.height() == 57 + 16 * (int(expected.names.size()) - 1);
}

}  // namespace

TEST(EquipmentE2E, PutOnAndTakeOffThroughTheGame) {
    LiveShell shell;
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    auto* ruk = shell.Form().PanelHost()->findChild<BackpackPanel*>("PanelRuk");
    auto* snyt = shell.Form().PanelHost()->findChild<TakeOffPanel*>("PanelSnyt");
    ASSERT_NE(ruk, nullptr);
    ASSERT_NE(snyt, nullptr);

    // "Надеть": the wearable items of the backpack with its weight in the title.
    QTest::mouseClick(ToolbarLabel(shell.Form(), "XPLabel13"), Qt::LeftButton);
    EXPECT_TRUE(ruk->isVisible());
    const Backpack before = FromWorld(shell.sim);
    ASSERT_EQ(before.names.size(), 25u);
    ASSERT_TRUE(WaitUntil([&] { return Shows(*ruk, before); }, 20000));

    // A click on the first entry puts that item on; the list follows the answer.
    const auto first = shell.sim.World()["characters"]["demo"]["backpack"][0];
    const std::string slot = "w" + std::to_string(first["slot"].get<int>());
    shell.sim.Reset();
    QTest::mouseClick(ruk->Entry(1), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto worn = shell.sim.World()["characters"]["demo"]["worn"];
            return worn.contains(slot) && worn[slot]["code"] == first["code"];
        },
        20000));
    ASSERT_TRUE(shell.WaitForRequest("/capitalcity/battle.pl"));
    const Backpack afterPutOn = FromWorld(shell.sim);
    ASSERT_TRUE(WaitUntil([&] { return Shows(*ruk, afterPutOn); }, 20000));
    const auto putOn = shell.sim.RequestsTo("/capitalcity/main.pl");
    ASSERT_FALSE(putOn.empty());
    EXPECT_EQ(Utf8(putOn[0]["path"]), "/capitalcity//main.pl");
    EXPECT_EQ(Utf8(putOn[0]["queryText"])
                  .rfind("set=" + Utf8(first["code"]) +
                             "&n=" + std::to_string(first["n"].get<long long>()) + "&tmp=",
                         0),
              0u)
        << Utf8(putOn[0]["queryText"]);
    const auto battle = shell.sim.RequestsTo("/capitalcity/battle.pl");
    EXPECT_EQ(Utf8(battle[0]["method"]), "POST");
    EXPECT_EQ(Utf8(battle[0]["bodyText"]).rfind("battle=", 0), 0u);

    // "Шапка" with the backpack open: the take-off, then the return post, and the list again.
    QTest::mouseClick(ToolbarLabel(shell.Form(), "XPLabel5"), Qt::LeftButton);
    ASSERT_TRUE(snyt->isVisible());
    shell.sim.Reset();
    snyt->findChild<QPushButton*>("XPButton25")->click();
    ASSERT_TRUE(WaitUntil(
        [&] {
            int n = 0;
            for (const auto& r : shell.sim.RequestsTo("/capitalcity/main.pl"))
                n += Utf8(r["method"]) == "POST" || Utf8(r["queryText"]).rfind("edit=1&", 0) == 0;
            return n >= 2;
        },
        20000));
    std::vector<std::string> frameMain;  // the requests of the main frame, in arrival order
    bool refreshed = false;
    for (const auto& r : shell.sim.RequestsTo("/capitalcity/main.pl")) {
        const std::string q = Utf8(r["queryText"]);
        if (q.rfind("edit=1&", 0) == 0) {
            refreshed = true;
            EXPECT_EQ(Utf8(r["path"]), "/capitalcity//main.pl");
        } else {
            frameMain.push_back(Utf8(r["method"]) + " " + q + Utf8(r["bodyText"]));
        }
    }
    EXPECT_TRUE(refreshed);
    ASSERT_EQ(frameMain.size(), 2u);
    EXPECT_EQ(frameMain[0].rfind("GET setdown=w9&", 0), 0u) << frameMain[0];
    EXPECT_GT(frameMain[0].size(), std::string("GET setdown=w9&").size());
    EXPECT_EQ(frameMain[1], "POST top=Вернуться");
    EXPECT_FALSE(shell.sim.World()["characters"]["demo"]["worn"].contains("w9"));
    // The list is fetched by another browser at once, so its page may come from before or after
    // the take-off; "Обновить..." then shows the helmet back in the backpack.
    const Backpack afterTakeOff = FromWorld(shell.sim);
    EXPECT_TRUE(
        WaitUntil([&] { return Shows(*ruk, afterTakeOff) || Shows(*ruk, afterPutOn); }, 20000));
    ruk->RefreshButton()->click();
    EXPECT_TRUE(WaitUntil([&] { return Shows(*ruk, afterTakeOff); }, 20000));

    // "Все": the fixed request, then the return post; nothing is worn afterwards.
    shell.sim.Reset();
    snyt->findChild<QPushButton*>("XPButton36")->click();
    ASSERT_TRUE(
        WaitUntil([&] { return shell.sim.World()["characters"]["demo"]["worn"].empty(); }, 20000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& r : shell.sim.RequestsTo("/capitalcity/main.pl"))
                if (Utf8(r["method"]) == "POST")
                    return true;
            return false;
        },
        20000));
    std::vector<std::string> takeOffAll;  // the main frame's requests, the list's left out
    for (const auto& r : shell.sim.RequestsTo("/capitalcity/main.pl"))
        if (Utf8(r["queryText"]).rfind("edit=1&", 0) != 0)
            takeOffAll.push_back(Utf8(r["method"]) + " " + Utf8(r["query"]) + Utf8(r["bodyText"]));
    EXPECT_EQ(takeOffAll, (std::vector<std::string>{"GET setdown=all", "POST top=Вернуться"}));
}

// The backpack's hidden browser gives its page back when left unused (here after 300 ms, frozen,
// then discarded); the next refresh loads the inventory once and the list fills as before.
TEST(EquipmentE2E, TheBackpackFillsAgainAfterItsBrowserGaveItsPageBack) {
    LiveShell shell(true, {}, 300);
    ASSERT_TRUE(shell.LoginFromPanel("demo", "demo"));
    auto* ruk = shell.Form().PanelHost()->findChild<BackpackPanel*>("PanelRuk");
    ASSERT_NE(ruk, nullptr);
    QTest::mouseClick(ToolbarLabel(shell.Form(), "XPLabel13"), Qt::LeftButton);
    const Backpack expected = FromWorld(shell.sim);
    ASSERT_TRUE(WaitUntil([&] { return Shows(*ruk, expected); }, 20000));

    auto* backpackView =
        shell.Form().Browsers().Get(BrowserRole::Inventory).findChild<WebEngineBrowser*>();
    ASSERT_NE(backpackView, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return backpackView->Page()->lifecycleState() ==
                   QWebEnginePage::LifecycleState::Discarded;
        },
        10000));
    shell.sim.Reset();
    ruk->RefreshBackpack();
    EXPECT_EQ(ruk->Entry(1)->text(), "Проверка...");
    ASSERT_TRUE(WaitUntil([&] { return Shows(*ruk, expected); }, 20000));
    const auto loads = shell.sim.RequestsTo("/capitalcity/main.pl");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(Utf8(loads[0]["queryText"]).rfind("edit=1&", 0), 0u);
}
