/*
 * Clicks the buttons of a real MapPanel and compares what a fake browser recorded with a
 * hand-written list of requests. The fixture shows the city first and then makes the panel; the
 * tests read the requests back from f.gameView in the order sent. The big loop shares one panel
 * across its cases, so visibility, the open sub-panel and the set of numbers already seen carry
 * over from case to case. The smaller tests pin toggling, the closing button, a place that stays
 * silent and the battle refresh.
 */
#include "session/MapPanel.h"

#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "session/MapRoutes.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QGroupBox>
#include <QPushButton>

#include <set>

namespace {

using Kind = FakeBrowser::Kind;

// One request as the main browser receives it: the text before the closing number, and whether
// a number ends it.
struct Expected {
    Kind kind;
    std::string frame;
    std::string url;   // Post: absolute; frame navigation: relative
    std::string body;  // Post only
    // False for one request, the second of XPButton21; there the address is compared whole, as
    // nothing may follow it.
    bool number = true;
};

// Posts are checked against an absolute address, so this has to agree with the city the fixture
// shows; frame navigations stay relative.
const std::string kCity = "http://127.0.0.1:1/capitalcity/";

// The body stops right before the number: Post("5") expects "setch=799&level5=", and the digits
// that follow are checked apart.
Expected Post(const std::string& level) {
    return {Kind::Post, "main", kCity + "city.pl", "setch=799&level" + level + "=", true};
}
Expected Go(const std::string& address) {
    return {Kind::NavigateFrame, "main", address, {}, true};
}
// Closes every non-empty list below: after its requests to "main", a place reloads the "online"
// frame.
const Expected kOnline{Kind::NavigateFrame, "online", "ch.pl?online=1&n=&", {}, true};

struct Case {
    const char* button;
    const char* caption;  // UTF-8
    std::vector<Expected> requests;
    // Whether the map hides itself after the click. It stays open for XPButton19, which sends
    // nothing, and for XPButton13 and XPButton39.
    bool closes;
};

// Written out by hand from the map, independently of the table in the program.
const std::vector<Case>& Cases() {
    // The order matters to the loop that walks this list: XPButton12 has to come before XPButton21
    // to XPButton24, since the sub-panel holding those is opened right after XPButton12.
    static const std::vector<Case> cases = {
        {"XPButton6", "Зал войнов 1", {Post("1"), Post("5"), kOnline}, true},
        {"XPButton7", "Зал войнов 2", {Post("1"), Post("6"), kOnline}, true},
        {"XPButton8", "Зал войнов 3", {Post("1"), Post("7"), kOnline}, true},
        {"XPButton9", "Рыцарский зал", {Post("1"), Post("9"), kOnline}, true},
        {"XPButton10", "Торговый зал", {Post("1"), Post("8"), kOnline}, true},
        {"XPButton11", "Секретка", {Post("1"), Post("50"), kOnline}, true},
        {"XPButton12", "Башня рыц. маг.", {Post("1"), Post("10"), kOnline}, true},
        {"XPButton21",
         "Новички 1",
         {Post("1"),
          {Kind::NavigateFrame,
           "main",
           "main.pl?top=" + text::PercentEncode("Вернуться"_w),
           {},
           false},
          kOnline},
         true},
        {"XPButton22", "Новички 2", {Post("1"), Post("2"), kOnline}, true},
        {"XPButton23", "Новички 3", {Post("1"), Post("3"), kOnline}, true},
        {"XPButton24", "Новички 4", {Post("1"), Post("4"), kOnline}, true},
        {"XPButton14",
         "Магазин",
         {Go("city.pl?level100="), Go("city.pl?level102="), kOnline},
         true},
        {"XPButton15",
         "Рем. мастерская",
         {Go("city.pl?level100="), Go("city.pl?level101="), kOnline},
         true},
        {"XPButton16", "Комок", {Go("city.pl?level100="), Go("city.pl?level105="), kOnline}, true},
        {"XPButton17", "КаZино", {Go("city.pl?level100="), Go("city.pl?level104="), kOnline}, true},
        {"XPButton18", "Почта", {Go("city.pl?level100="), Go("city.pl?level106="), kOnline}, true},
        {"XPButton19", "ЗАГС", {}, false},
        {"XPButton20", "Вокзал", {Go("city.pl?level100="), Go("city.pl?level103="), kOnline}, true},
        {"XPButton13", "Центральная пл.", {Go("city.pl?level100="), kOnline}, false},
        {"XPButton39",
         "Страшилкин str.",
         {{Kind::Post, "main", kCity + "main.pl", "setch=190&level100=", true},
          Go("city.pl?level100="),
          Go("city.pl?level107="),
          kOnline},
         false},
        {"XPButton40",
         "Башня смерти",
         {Go("city.pl?level107="), Go("city.pl?level109="), kOnline},
         true},
        {"XPButton38", "Банк", {Go("city.pl?level107="), Go("city.pl?level110="), kOnline}, true},
    };
    return cases;
}

// Accepts plain decimal digits without sign or padding: "0" and "4711" pass, while "", "007" and
// an eleven-digit string do not. The empty check comes first because s[0] is read after it.
bool IsNumber(std::string_view s) {
    return !s.empty() && s.size() <= 10 && (s == "0" || s[0] != '0') &&
           s.find_first_not_of("0123456789") == std::string_view::npos;
}

class PanelMapTest : public ::testing::Test {
protected:
    // The host is shown before the panel is made because isVisible() is true only when the
    // ancestors of a widget are visible too; under a hidden host the visibility checks would fail
    // whatever the panel does.
    PanelMapTest() {
        f.host.show();
        f.ShowCity("capitalcity");
        map = new MapPanel(&f.host, *f.ctx);
    }
    QPushButton* Button(const char* name) const { return map->findChild<QPushButton*>(name); }

    ShellFixture f;
    MapPanel* map;
};

TEST_F(PanelMapTest, EveryPlaceSendsItsRequestsInOrder) {
    EXPECT_EQ(map->size(), QSize(241, 231));
    EXPECT_EQ(MapRoutes().size(), Cases().size()) << "no place button without a case";
    // Kept outside the loop so that a number repeated by a later place is caught, not just one
    // repeated within a single click.
    std::set<std::string> numbers;
    std::size_t requestsSent = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.button);
        QPushButton* b = Button(c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        f.gameView.ClearRequests();
        // The previous click may have hidden the map, and a button on a hidden panel would fail
        // the visibility check.
        map->show();
        ASSERT_TRUE(b->isVisible()) << "reachable by the player";
        b->click();

        const auto& got = f.gameView.Requests();
        // Stops here on a mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.requests.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.requests[i];
            EXPECT_EQ(got[i].kind, e.kind);
            EXPECT_EQ(got[i].frame, e.frame);
            // The number ends the body of a post, the address of a frame navigation.
            const std::string& withNumber = e.kind == Kind::Post ? got[i].body : got[i].url;
            const std::string& prefix = e.kind == Kind::Post ? e.body : e.url;
            if (e.kind == Kind::Post) {
                EXPECT_EQ(got[i].url, e.url);
            }
            if (e.number) {
                ASSERT_TRUE(withNumber.starts_with(prefix)) << withNumber;
                // What is left after the expected text must be the number and nothing else:
                // "setch=799&level1=52" leaves "52".
                const std::string number = withNumber.substr(prefix.size());
                EXPECT_TRUE(IsNumber(number)) << withNumber;
                EXPECT_TRUE(numbers.insert(number).second) << "number used twice: " << number;
            } else {
                EXPECT_EQ(withNumber, prefix);
            }
        }
        requestsSent += got.size();
        EXPECT_EQ(map->isVisible(), !c.closes);
        // Before the newcomer buttons: open the sub-panel as the player must.
        if (std::string_view(c.button) == "XPButton12")
            map->ToggleNewcomersPanel();
    }
    // The cases add up to 63 requests. One has a fixed address, so 62 distinct numbers remain; a
    // repeated number would make the set smaller.
    EXPECT_EQ(numbers.size(), requestsSent - 1) << "all but the one fixed address end in a number";
}

TEST_F(PanelMapTest, ShopSendsTwoMainRequestsThenOnlineAndCloses) {
    map->ToggleMapPanel();
    ASSERT_TRUE(map->isVisible());
    Button("XPButton14")->click();
    const auto& got = f.gameView.Requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].frame, "main");
    EXPECT_EQ(got[1].frame, "main");
    EXPECT_EQ(got[2].frame, "online");
    EXPECT_FALSE(map->isVisible());
}

// Three clicks on XPButton5 leave the sub-panel open when the map closes, and reopening the map
// must not reset it. isHidden() tells the sub-panel's own state, while isVisible() also depends on
// the map around it.
TEST_F(PanelMapTest, NewcomersToggleAndKeepTheirStateWhenTheMapCloses) {
    map->ToggleMapPanel();
    EXPECT_TRUE(map->NewcomersPanel()->isHidden());
    Button("XPButton5")->click();
    EXPECT_TRUE(map->NewcomersPanel()->isVisible());
    Button("XPButton5")->click();
    EXPECT_FALSE(map->NewcomersPanel()->isVisible());
    Button("XPButton5")->click();

    Button("XPButton44")->click();  // "X"
    EXPECT_FALSE(map->isVisible());
    map->ToggleMapPanel();
    EXPECT_TRUE(map->NewcomersPanel()->isVisible()) << "the sub-panel stays as it was left";
    EXPECT_EQ(Button("XPButton21")->parentWidget(), map->NewcomersPanel());
    EXPECT_TRUE(f.gameView.Requests().empty());
}

TEST_F(PanelMapTest, MarriageOfficeDoesNothing) {
    map->ToggleMapPanel();
    Button("XPButton19")->click();
    EXPECT_TRUE(f.gameView.Requests().empty());
    EXPECT_TRUE(map->isVisible());
}

// Calls the method twice without opening the map. Two identical addresses would fail, so each call
// has to bring a different number.
TEST_F(PanelMapTest, RefreshLoadsTheBattleScreen) {
    map->GoToBattle();
    map->GoToBattle();
    const auto& got = f.gameView.Requests();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& r : got) {
        EXPECT_EQ(r.kind, Kind::NavigateFrame);
        EXPECT_EQ(r.frame, "main");
        ASSERT_TRUE(r.url.starts_with("battle.pl?")) << r.url;
        // "battle.pl?" is 10 characters long, so substr(10) is the number alone.
        EXPECT_TRUE(IsNumber(r.url.substr(10))) << r.url;
    }
    EXPECT_NE(got[0].url, got[1].url);
}

TEST_F(PanelMapTest, GroupBoxesCarryTheirTitles) {
    const std::pair<const char*, const char*> boxes[] = {{"XPGroupBox3", "Здание БК:"},
                                                         {"XPGroupBox4", "Центральная пл."},
                                                         {"XPGroupBox6", "Центральные ул.:"},
                                                         {"XPGroupBox7", "Страшилкин str."}};
    for (const auto& [name, title] : boxes) {
        auto* box = map->findChild<QGroupBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->title(), QString::fromUtf8(title));
    }
    EXPECT_EQ(Button("XPButton5")->text(), QStringLiteral("Новички..."));
    EXPECT_EQ(Button("XPButton44")->size(), QSize(17, 17));
}

}  // namespace
