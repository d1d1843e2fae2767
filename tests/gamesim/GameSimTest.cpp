// The emulator as a test meets it: the real server started through GameSim, real HTTP.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/Cp1251.h"
#include "common/Text.h"
#include "support/GameSim.h"

namespace {

// Page bodies arrive as Windows-1251 bytes while the literals here are UTF-8, so a body has to
// pass through this before a Russian text can be searched in it. Literals with the _w suffix go
// the other way: they are compared with raw bodies or sent as raw bytes.
std::string U(const std::string& cp1251Text) {
    return cp1251::ToUtf8(cp1251Text);
}
// The conversion must come before the escaping: the server expects one escape per Windows-1251
// byte. "Тё" gives %D2%B8, where escaping the UTF-8 text would give two escapes for each letter. A
// blank becomes %20, not "+".
std::string Enc(const std::string& utf8) {
    return text::PercentEncode(cp1251::FromUtf8(utf8));
}

std::size_t Count(const std::string& hay, const std::string& needle) {
    return text::CountOf(hay, needle);
}

// One server process is shared by the tests of this fixture, so each test relies on SetUp to bring
// it back to a known state and not on what ran before. Tests that need other start options, or
// that destroy the server, use plain TEST with a GameSim of their own.
class GameSimTest : public ::testing::Test {
protected:
    // The server is started once per suite and not once per test. Until this has run s_sim is
    // null, so sim() may be used only from tests of this fixture.
    static void SetUpTestSuite() { s_sim = std::make_unique<GameSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }
    void SetUp() override {
        // Some tests end with faults still set (FaultsOnDemand leaves several patterns behind),
        // and these would otherwise spoil the requests of the next test.
        sim().ClearFaults();
        // With true the world goes back to its starting state along with the request record: demo
        // stands in room 5 again and the backpack is full. Without the argument only the record is
        // emptied, which tests use midway to count from zero.
        sim().Reset(true);
    }
    static GameSim& sim() { return *s_sim; }
    // An empty cookie means that the login was refused. ASSERT cannot be used in a function that
    // returns a value, so a failure is noted and the test runs on without a session.
    static std::string DemoCookie() {
        std::string c = sim().Login("demo", "demo");
        EXPECT_FALSE(c.empty());
        return c;
    }
    // The status check is part of the helper, so calls that throw the text away still fail on
    // anything but 200. Refusals that come as ordinary pages pass it and must be told by their
    // text. Leaving out the cookie asks without a session.
    static std::string Page(const std::string& path, const std::string& cookie = {}) {
        const auto r = sim().Get(path, cookie);
        EXPECT_EQ(r.status, 200) << path << " " << r.error;
        return U(r.body);
    }
    // Each call fetches the world again and returns a copy. A value kept from before an action
    // does not follow it, which is why tests call this anew after every change.
    static nlohmann::json Demo() { return sim().World()["characters"]["demo"]; }

    static inline std::unique_ptr<GameSim> s_sim;
};

TEST_F(GameSimTest, LoginHandsTheSessionToTheCharactersCityHost) {
    struct Case {
        std::string login, password, city;  // city empty: refused
    };
    // "DEMO" shows that the case of the login does not matter, "Лучник" covers a Cyrillic name
    // whose character lives outside the capital, and the last two show that a wrong password and
    // an unknown name are refused alike.
    const Case cases[] = {{"demo", "demo", "capitalcity"},
                          {"DEMO", "demo", "capitalcity"},
                          {"Лучник", "luk", "angelscity"},
                          {"demo", "wrong", ""},
                          {"nobody", "demo", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login + "/" + c.password);
        const std::string body = "login=" + Enc(c.login) + "&psw=" + Enc(c.password);
        const auto r = sim().Post("/capitalcity/enter.pl", body);
        if (c.city.empty()) {
            // A refused login is still a 200 page, so the missing cookie and the title are what
            // tell it from a success.
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.Header("Set-Cookie"), "");
            EXPECT_NE(U(r.body).find("<TITLE>Ошибка входа</TITLE>"), std::string::npos);
            continue;
        }
        EXPECT_EQ(r.status, 302);
        // For a character of the capital this first reply already carries the cookie. For the
        // others it is replaced below by the reply of the city's own host, so the checks after the
        // branch serve both ways.
        GameSim::Reply entered = r;
        if (c.city != "capitalcity") {
            // The capital hands over to the city's own host with a one-time ticket...
            EXPECT_EQ(r.Header("Set-Cookie"), "");
            const std::string handOver = r.Header("Location");
            const std::string ticketUrl = sim().BaseUrl(c.city) + "enter.pl?ticket=";
            // rfind with position 0 looks at the start only, so 0 means "begins with". This has to
            // be an ASSERT: the substr below throws if the address is shorter than the expected
            // prefix.
            ASSERT_EQ(handOver.rfind(ticketUrl, 0), 0u) << handOver;
            // ...which only that host takes, and only once.
            const std::string ticket = handOver.substr(ticketUrl.size());
            // The wrong hosts are tried before the right one on purpose: the login that follows
            // then also proves that their refusals did not use the ticket up.
            EXPECT_EQ(sim().Get("/capitalcity/enter.pl?ticket=" + ticket).Header("Set-Cookie"), "");
            EXPECT_EQ(sim().Get("/suncity/enter.pl?ticket=" + ticket).Header("Set-Cookie"), "");
            entered = sim().Get(handOver);
            EXPECT_EQ(entered.status, 302);
            // The second use of the same address gets no cookie, as the request before it has
            // spent the ticket.
            EXPECT_EQ(sim().Get(handOver).Header("Set-Cookie"), "");
        }
        EXPECT_EQ(entered.Header("Location"), "/" + c.city + "/index.pl");
        const std::string setCookie = entered.Header("Set-Cookie");
        ASSERT_EQ(setCookie.rfind("gsid=", 0), 0u) << setCookie;
        // Only the "gsid=..." pair goes back to the server, without the attributes after the
        // semicolon. If there is no semicolon, find returns npos and the whole header is taken.
        const std::string cookie = setCookie.substr(0, setCookie.find(';'));
        const std::string frames = Page("/" + c.city + "/index.pl", cookie);
        EXPECT_NE(frames.find("<FRAME name=main src=\"main.pl\">"), std::string::npos);
        EXPECT_NE(frames.find("<FRAME name=online src=\"ch.pl?online=1"), std::string::npos);
    }
    // The program posts its body unescaped: raw Windows-1251 bytes are read the same way.
    const auto raw = sim().Post("/capitalcity/enter.pl", "login=" + "Лучник"_w + "&psw=luk");
    EXPECT_EQ(raw.Header("Location").rfind(sim().BaseUrl("angelscity"), 0), 0u);
    // Without the session cookie the game pages refuse.
    EXPECT_NE(Page("/capitalcity/index.pl").find("Вы не авторизованы"), std::string::npos);
    EXPECT_NE(Page("/capitalcity/main.pl?edit=1").find("Вы не авторизованы"), std::string::npos);
}

// Each city on a loopback address of its own, the outside sites on 127.0.0.1; a city's path on
// another host is not found there.
TEST_F(GameSimTest, EveryCityHasAHostOfItsOwn) {
    // The list starts with the origin of the outside sites, so the check for duplicates below
    // covers six origins: this one and the five cities.
    std::vector<std::string> hosts = {sim().Origin()};
    for (const char* city : {"capitalcity", "angelscity", "demonscity", "devilscity", "suncity"}) {
        const std::string base = sim().BaseUrl(city);
        EXPECT_EQ(base, sim().CityOrigin(city) + "/" + city + "/");
        EXPECT_EQ(base.rfind("http://127.", 0), 0u) << base;
        hosts.push_back(sim().CityOrigin(city));
        // The full address is given here because a bare path leaves the choice of host to GameSim,
        // and this check needs the wrong one.
        EXPECT_EQ(sim().Get(sim().Origin() + "/" + city + "/main.pl").status, 404) << city;
    }
    std::sort(hosts.begin(), hosts.end());
    // unique drops only equal neighbours, hence the sort before it. If it returns the old end,
    // nothing was dropped and no two origins are the same.
    EXPECT_EQ(std::unique(hosts.begin(), hosts.end()), hosts.end());
    EXPECT_EQ(sim().Get(sim().CityOrigin("suncity") + "/capitalcity/inf.pl?login=demo").status,
              404);
    EXPECT_EQ(sim().Get(sim().CityOrigin("suncity") + "/home/varsel/").status, 404);
    const auto reqs = sim().Requests();
    ASSERT_FALSE(reqs.empty());
    // Requests answered with 404 are recorded too, so the last entry is the /home/varsel/ request
    // just sent to the suncity host.
    EXPECT_EQ(reqs.back()["host"], sim().CityHost("suncity"));
    EXPECT_EQ(reqs.back()["city"], "suncity");
}

TEST_F(GameSimTest, RoomMovesFollowTheMapAndAreRecordedInOrder) {
    const std::string cookie = DemoCookie();
    // Empties the record after the login, so that index 0 below is the first step of the walk. The
    // world is left alone.
    sim().Reset();
    struct Step {
        bool post;
        std::string path, body, room;  // room: expected in the answer's title
    };
    // The walk depends on its order, since each move starts from the room the one before reached:
    // 5, 1, 6, 100, 107, 110. The move to 102 is refused and the answer shows the bank again, so
    // its title alone does not reveal the refusal; the text is checked after the loop.
    const Step steps[] = {
        {true, "/capitalcity/city.pl", "setch=799&level1=11", "Комната для новичков"},
        {true, "/capitalcity/city.pl", "setch=799&level6=12", "Зал воинов 2"},
        {false, "/capitalcity/ch.pl?online=1&n=&13", "", "В комнате: Зал воинов 2"},
        {true, "/capitalcity//main.pl", "setch=190&level100=14", "Центральная площадь"},
        {false, "/capitalcity/city.pl?level107=15", "", "Страшилкина улица"},
        {false, "/capitalcity/city.pl?level110=16", "", "Банк"},
        {false, "/capitalcity/city.pl?level102=17", "", "Банк"},  // refused: not next to the bank
        {true, "/capitalcity/main.pl", "top=" + "Вернуться"_w, "Банк"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path + " " + s.body);
        const auto r = s.post ? sim().Post(s.path, s.body, cookie) : sim().Get(s.path, cookie);
        ASSERT_EQ(r.status, 200);
        EXPECT_NE(U(r.body).find("<TITLE>" + s.room + "</TITLE>"), std::string::npos);
    }
    EXPECT_NE(Page("/capitalcity/city.pl?level102=18", cookie).find("Отсюда туда не пройти"),
              std::string::npos);
    // Two tries to reach 102 have been refused by now, and the character must still stand where
    // the last good move left it.
    EXPECT_EQ(Demo()["room"], 110);

    const auto reqs = sim().Requests();
    // Eight steps and the one extra page after the loop make nine entries. The size is asserted
    // first because the lines below index into the array.
    ASSERT_EQ(reqs.size(), std::size(steps) + 1);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Numbers are compared with the first entry's and not with fixed values, so the test does
        // not depend on where the server's counter stands after a reset.
        EXPECT_EQ(reqs[i]["n"], reqs[0]["n"].get<int>() + int(i));
        const std::string path = steps[i].path.substr(0, steps[i].path.find('?'));
        EXPECT_EQ(reqs[i]["path"], path);
    }
    // The record keeps both forms of a path: "path" as it was sent, here with the double slash,
    // and "normPath" with the slashes merged.
    EXPECT_EQ(reqs[3]["normPath"], "/capitalcity/main.pl");
    EXPECT_EQ(reqs[7]["bodyText"], "top=Вернуться");
    EXPECT_EQ(reqs[2]["query"], "online=1&n=&13");

    // A character in battle cannot leave.
    const std::string fighter = sim().Login("Strelok", "strelok");
    EXPECT_NE(Page("/capitalcity/city.pl?level100=1", fighter).find("Вы в бою!"),
              std::string::npos);
}

TEST_F(GameSimTest, InventoryPageHasTheBackpackMarkers) {
    const auto r = sim().Get("/capitalcity//main.pl?edit=1&4711", DemoCookie());
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=windows-1251");
    const std::string page = U(r.body);
    EXPECT_NE(page.find("charset=windows-1251\">"), std::string::npos);

    const std::string headingText = "<B>Рюкзак (масса: ";
    const auto heading = page.find(headingText);
    const auto marker = page.find("<!--Рюкзак-->");
    ASSERT_NE(heading, std::string::npos);
    ASSERT_NE(marker, std::string::npos);
    // The order matters as well as the presence: the weight is read after the heading, and the
    // rows are counted from the marker on.
    EXPECT_LT(heading, marker);
    // "W/MAX)</B>" after the heading, both numbers in digits.
    const auto from = heading + headingText.size();
    // The end is searched from the heading, as the same closing characters could occur earlier in
    // the page. What remains must be two numbers around a single slash, which the next two checks
    // establish together.
    const std::string weight = page.substr(from, page.find(")</B>", heading) - from);
    EXPECT_EQ(weight.find_first_not_of("0123456789/"), std::string::npos) << weight;
    EXPECT_EQ(Count(weight, "/"), 1u);

    const std::string rows = page.substr(marker);
    // One such ending per row, so 32 items: 28 that offer the put-on link and the four that do
    // not.
    EXPECT_EQ(Count(rows, "</FONT><BR>"), 32u);
    EXPECT_EQ(Count(rows, "надеть"), 28u);  // four items cannot be put on
    EXPECT_NE(rows.find("<FONT class=item><A href=\"main.pl?set=helmet2&amp;n=1000001&amp;tmp=0\">"
                        "надеть</A> <IMG src=\"i/helmet2.gif\" width=20 height=20 "
                        "alt=\"Шлем воина\"> <A href=\"/encicl/object/helmet2.html\" "
                        "target=_blank>Шлем воина</A> (масса: 2)</FONT><BR>"),
              std::string::npos);
    // No "надеть" before the marker that could be taken for a backpack row.
    EXPECT_EQ(Count(page.substr(0, marker), "надеть"), 0u);
}

TEST_F(GameSimTest, PutOnAndTakeOffChangeTheWorld) {
    const std::string cookie = DemoCookie();
    // The answer to the action is itself the new inventory page, so the same text serves to check
    // that helmet2 has left the rows and helmet1 has come in.
    auto inventory = Page("/capitalcity//main.pl?set=helmet2&n=1000001&tmp=5&6", cookie);
    auto demo = Demo();
    EXPECT_EQ(demo["worn"]["w9"]["code"], "helmet2");
    // The helmet worn until now is not lost but goes to the end of the backpack, so a swap leaves
    // the number of items there unchanged.
    EXPECT_EQ(demo["backpack"].back()["code"], "helmet1");
    EXPECT_EQ(inventory.find("main.pl?set=helmet2&amp;"), std::string::npos);
    EXPECT_NE(inventory.find("main.pl?set=helmet1&amp;n=1000101&amp;"), std::string::npos);
    // The public information page is asked without a cookie and must show the change at once, with
    // the new helmet's picture in place of the old one.
    const std::string info = Page("/capitalcity/inf.pl?login=demo");
    EXPECT_NE(info.find("i/helmet2.gif"), std::string::npos);
    EXPECT_EQ(info.find("i/helmet1.gif"), std::string::npos);

    // A second ring goes to the next free finger.
    (void)Page("/capitalcity/main.pl?set=ring2&n=1000023&tmp=1", cookie);
    EXPECT_EQ(Demo()["worn"]["w7"]["code"], "ring2");
    // An item number the backpack does not hold changes nothing.
    EXPECT_NE(Page("/capitalcity/main.pl?set=axe1&n=999&tmp=1", cookie).find("Предмет не найден"),
              std::string::npos);

    (void)Page("/capitalcity/main.pl?setdown=w9&77", cookie);
    demo = Demo();
    EXPECT_FALSE(demo["worn"].contains("w9"));
    EXPECT_EQ(demo["backpack"].back()["code"], "helmet2");
    (void)Page("/capitalcity/main.pl?setdown=all", cookie);
    demo = Demo();
    EXPECT_TRUE(demo["worn"].empty());
    // The count shows that no item is lost or doubled. From 32 the helmet swap leaves 32, the ring
    // put on makes 31, the helmet taken off 32 again, and the nine things still worn bring it to
    // 41.
    EXPECT_EQ(demo["backpack"].size(), 32u + 9u);
    EXPECT_EQ(Page("/capitalcity/inf.pl?login=demo").find("i/sword4.gif"), std::string::npos);
}

// The battle id as the private-in-battle lookup cuts it: between "battle_id=" and the first
// "level=", less the one line break before "level=".
std::string BattleIdOf(const std::string& answer) {
    // Positions from text::Pos count from 1, and 0 means not found.
    const auto p = text::Pos("battle_id=", answer);
    const auto q = text::Pos("level=", answer);
    if (p == 0)
        return {};
    // "battle_id=" has 10 characters, so the id starts at p + 10, and the length leaves out the
    // line break. With the marker at 1 and a nine-digit id, "level=" stands at 21 and the length
    // is 21 - 1 - 11 = 9.
    return std::string(text::Copy(answer, long(p) + 10, long(q) - long(p) - 11));
}

TEST_F(GameSimTest, ShortInformationAnswers) {
    (void)DemoCookie();  // demo comes online by logging in
    struct Case {
        std::string login, battleId;
        bool online;
    };
    // The first two fight in the same battle and share its id, the next two are online without a
    // battle, and the last two are offline. Every one of them gets a 200 answer, so a caller has
    // to read the text to tell them apart.
    const Case cases[] = {{"Strelok", "281937465", true}, {"Тёмный Рыцарь", "281937465", true},
                          {"Лучник", "", true},           {"demo", "", true},
                          {"Мирана", "", false},          {"Незнакомец", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        const auto r = sim().Get("/capitalcity/inf.pl?short=1&login=" + Enc(c.login) + "&123");
        ASSERT_EQ(r.status, 200);
        // The raw body is used without conversion, as the markers and the id are plain ASCII.
        EXPECT_EQ(BattleIdOf(r.body), c.battleId);
        EXPECT_EQ(text::Contains(r.body, "login_online=1"), c.online);
        // Outside a battle neither marker of the battle lookup is there.
        EXPECT_EQ(text::Contains(r.body, "battle_id="), !c.battleId.empty());
        EXPECT_EQ(text::Contains(r.body, "level="), !c.battleId.empty());
    }
}

TEST_F(GameSimTest, InformationPageCarriesTheMarkers) {
    const std::string page = Page("/capitalcity/inf.pl?login=demo");
    EXPECT_NE(page.find("<TITLE>Информация о demo</TITLE>"), std::string::npos);
    const auto img = page.find("<IMG");
    ASSERT_NE(img, std::string::npos);
    // The marker has 15 characters and ends in ">", which is therefore 14 places after its start.
    // Equality means that the first picture's tag closes with exactly this marker, not merely that
    // the marker occurs somewhere.
    EXPECT_EQ(page.find("right border=0>"), page.find('>', img) - 14);
    EXPECT_NE(page.find("Сила: 15<BR>Ловкость: 12"), std::string::npos);
    const auto table = page.find("</TBODY></TABLE>");
    const auto helmet = page.find("<!--шлем-->");
    const auto weapon = page.find("<!--оружие-->");
    const auto armour = page.find("<!--броня-->");
    ASSERT_NE(table, std::string::npos);
    // A missing comment gives npos, the largest value, so if the helmet or weapon comment is
    // absent the comparison after it fails.
    EXPECT_LT(table, helmet);
    EXPECT_LT(helmet, weapon);
    ASSERT_LT(weapon, armour);
    const std::string weaponSection = page.substr(weapon, armour - weapon);
    // The first plus sign after the weapon comment must belong to the weapon's own bonus. Without
    // any plus sign substr would throw, which also fails the test.
    EXPECT_EQ(weaponSection.substr(weaponSection.find('+'), 2), "+2");
    EXPECT_EQ(page.find("Удар:"), std::string::npos);
    for (const char* marker : {"<HR>", "<BR>\r\n<HR>", "href=\"/", "src=\"/", "src=\"i/",
                               "href=\"i/main.css\"", "i/ring5.gif", "i/sword4.gif"})
        EXPECT_NE(page.find(marker), std::string::npos) << marker;
    // The summary goes before the first rule, which must not be the pair that is removed.
    EXPECT_NE(page.find("<HR>"), page.find("<BR>\r\n<HR>") + 6);

    const std::string knight = Page("/capitalcity/inf.pl?login=" + Enc("Тёмный Рыцарь"));
    // Two equal rings are drawn twice, so equal items on different fingers must not be merged into
    // one picture.
    EXPECT_EQ(Count(knight, "i/ring5.gif"), 2u);
    EXPECT_NE(knight.find("i/aring8.gif"), std::string::npos);
    EXPECT_NE(Page("/capitalcity/inf.pl?login=nobody").find("не найден"), std::string::npos);
}

// The two team lists as the private-in-battle panel cuts them out of the log page.
std::vector<std::vector<std::string>> CutTeams(std::string t) {
    // The whole cutting is done on Windows-1251 bytes, one per letter, and only the finished names
    // are converted. A page without this heading has no battle in it and gives an empty list, not
    // two empty teams.
    if (!text::Contains(t, "Тип боя"_w))
        return {};
    // Taken before anything is erased, since it serves below as a length that surely reaches past
    // the end of the page; erase stops at the end of the string by itself.
    const auto h = text::Pos("</HTML>", t);
    for (const std::string& m : {"бросили вызов друг другу"_w, "dsc>(Бой"_w})
        if (const auto p = text::Pos(m, t))
            t.erase(p - 1, h + 7);
    // Drops what stands before the first bold name. When there is none Pos gives 0, and
    // subtracting 1 from that would wrap around, hence the test.
    t.erase(0, text::Pos("<B>", t) == 0 ? 0 : text::Pos("<B>", t) - 1);
    // The first closing font tag divides the two lists: what is before it goes to a, what follows
    // stays in t.
    const auto f = text::Pos("</font>", t);
    std::string a = t.substr(0, f);
    // f + 6 characters reach to the end of the closing tag, so f + 9 takes three more behind it. A
    // change in what the log page puts between the lists has to respect that count.
    t.erase(0, std::min(t.size(), std::size_t(f + 9)));
    auto cut = [](std::string s) {
        std::vector<std::string> out;
        while (text::Contains(s, "<B>")) {
            const auto b = text::Pos("<B>", s), r = text::Pos("]", s);
            // Copies from behind the opening bold tag up to and including the bracket. For
            // "Гоблин" in bold followed by " [7]", b is 1 and r is 17, so 14 characters are taken;
            // without the four of the closing tag "Гоблин [7]" is left.
            std::string e(text::Copy(s, long(b) + 3, long(r) - long(b) - 2));
            if (const auto x = e.find("</B>"); x != std::string::npos)
                e.erase(x, 4);
            out.push_back(U(e));
            // At least one character goes on each turn, so the loop moves forward even when no
            // bracket was found.
            s.erase(0, std::min(s.size(), std::size_t(r + 1)));
        }
        return out;
    };
    // The list that stands second on the page is returned first, and the expectations in the next
    // test follow this order.
    return {cut(t), cut(a)};
}

TEST_F(GameSimTest, BattleLogHasBothTeams) {
    const auto log = sim().Get("/capitalcity/logs.pl?log=281937465");
    ASSERT_EQ(log.status, 200);
    const auto teams = CutTeams(log.body);
    ASSERT_EQ(teams.size(), 2u);
    EXPECT_EQ(teams[0], (std::vector<std::string>{"Лесная Ведьма [9]", "Гоблин [7]"}));
    EXPECT_EQ(teams[1], (std::vector<std::string>{"Strelok [8]", "Тёмный Рыцарь [10]"}));
    // An unknown battle still gets a page, but one without the heading that CutTeams looks for.
    EXPECT_TRUE(CutTeams(sim().Get("/capitalcity/logs.pl?log=1").body).empty());
    EXPECT_NE(Page("/capitalcity/logs.pl?analiz=281937465").find("<TITLE>Анализ боя №281937465"),
              std::string::npos);
}

TEST_F(GameSimTest, ChatLinesAndApplicationsAreKept) {
    const std::string cookie = DemoCookie();
    (void)Page("/capitalcity/ch.pl?color=Navy&sys=&om=&lid=&text=" + Enc("Привет") + "+", cookie);
    const auto world = sim().World();
    ASSERT_FALSE(world["chat"].empty());
    EXPECT_EQ(world["chat"].back()["login"], "demo");
    EXPECT_EQ(world["chat"].back()["color"], "Navy");
    // The "+" sent after the escaped word is read as a blank and kept at the end. Nothing trims
    // the line, and the next message checks the same with two blanks.
    EXPECT_EQ(world["chat"].back()["text"], "Привет ");
    // Unescaped text as the program sends it: raw Windows-1251 bytes, "+" for a blank.
    (void)Page("/capitalcity/ch.pl?color=Black&sys=&om=&lid=&text=" + "Всем+удачи"_w + "++",
               cookie);
    EXPECT_EQ(sim().World()["chat"].back()["text"], "Всем удачи  ");
    // Each room has its own chat: the angels city's square does not hear the capital's hall.
    const std::string archer = sim().Login("Лучник", "luk");
    const std::string there = Page("/angelscity/ch.pl?show=1&sys=0&om=1&lid=0", archer);
    EXPECT_NE(there.find("Привет из Angels city!"), std::string::npos);
    // The archer stands in another city's room, so the capital's public lines must not show up
    // even though the login is valid.
    EXPECT_EQ(there.find("Всем удачи"), std::string::npos);
    // A private line reaches its addressee wherever that one is, with the lock, and nobody else.
    (void)Page("/capitalcity/ch.pl?color=Black&sys=&om=&lid=&text=" + "private+[Лучник]+тайна"_w,
               cookie);
    const std::string toArcher = Page("/angelscity/ch.pl?show=2&sys=0&om=1&lid=0", archer);
    EXPECT_NE(toArcher.find("<IMG src=\"i/lock.gif\" width=9 height=9> [demo]"), std::string::npos);
    EXPECT_NE(toArcher.find("private [Лучник] тайна"), std::string::npos);
    EXPECT_EQ(toArcher.find("[Лесная Ведьма]"),
              std::string::npos);  // public lines stay in the room
    const std::string other =
        Page("/capitalcity/ch.pl?show=3&sys=0&om=1&lid=0", sim().Login("Strelok", "strelok"));
    // Both the text and the lock picture are looked for, so that a private line cannot show itself
    // to a third character even by its mark.
    EXPECT_EQ(other.find("тайна"), std::string::npos);
    EXPECT_EQ(other.find("lock.gif"), std::string::npos);

    const std::string chat = Page("/capitalcity/ch.pl?show=99&sys=0&om=1&lid=0", cookie);
    const auto script = chat.find("<SCRIPT");
    const auto font = chat.find("<font");
    ASSERT_NE(script, std::string::npos);
    // These comparisons fix the order of the chat page: a script opens, then the coloured text,
    // then the call through top.rld, and a script end after it. Code that cuts the page by these
    // markers depends on it.
    EXPECT_LT(script, font);
    EXPECT_LT(font, chat.find("Привет "));
    EXPECT_LT(chat.find("Привет "), chat.find("top.rld"));
    EXPECT_LT(chat.find("top.rld"), chat.rfind("</SCRIPT>"));
    EXPECT_NE(chat.find("Всем удачи  "), std::string::npos);
    EXPECT_EQ(chat.find("Привет из Angels city!"), std::string::npos);
    // What the saved chat log rewrites: single quotes, "+" joins and relative images.
    EXPECT_NE(chat.find("'+\r\n'"), std::string::npos);
    EXPECT_NE(chat.find("src=\"i/"), std::string::npos);

    (void)sim().Post("/capitalcity/zayavka.pl", "level=fiz&tmp=42", cookie);
    (void)sim().Post("/capitalcity/zayavka.pl", "level=haos&tmp=43");  // no session: refused
    const auto apps = sim().World()["applications"];
    // One entry for two posts: the one without a session has left nothing behind.
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]["login"], "demo");
    EXPECT_EQ(apps[0]["level"], "fiz");
    EXPECT_EQ(apps[0]["tmp"], "42");
}

TEST_F(GameSimTest, ACharacterSaysALineOnTheControlPath) {
    const std::string cookie = DemoCookie();
    sim().Say("Тёмный Рыцарь", "Кто на арену?");
    // The third argument names the addressee. It turns the line into a private one, shown with the
    // lock and with "private [demo]" put before the text.
    sim().Say("Тёмный Рыцарь", "it's for you", "demo");
    const std::string chat = Page("/capitalcity/ch.pl?show=5&sys=0&om=1&lid=0", cookie);
    EXPECT_NE(chat.find("[Тёмный Рыцарь] <font color=\"Black\">Кто на арену?</font>"),
              std::string::npos)
        << chat;
    // A quote cannot end the script string.
    EXPECT_NE(chat.find("<IMG src=\"i/lock.gif\" width=9 height=9> [Тёмный Рыцарь] "
                        "<font color=\"Black\">private [demo] it&#39;s for you</font>"),
              std::string::npos)
        << chat;
    // An unknown speaker is refused, so a mistyped name in a test does not pass as a silent
    // success.
    EXPECT_EQ(sim().Get("/_sim/say?login=Nobody&text=x").status, 404);
    EXPECT_EQ(sim().RequestsTo("/_sim/say").size(), 0u);  // control paths are not recorded
}

TEST(GameSimChatRefresh, TheFramesetReloadsTheChatFrameWhenAsked) {
    struct Case {
        int periodMs;
        bool reloads;
    } cases[] = {{0, false}, {700, true}};
    for (const Case& c : cases) {
        // The period is a start option, so each case needs a server of its own.
        GameSim::Options options;
        options.chatRefreshMs = c.periodMs;
        GameSim sim(options);
        const std::string frameset =
            cp1251::ToUtf8(sim.Get("/capitalcity/index.pl", sim.Login("demo", "demo")).body);
        EXPECT_NE(frameset.find("function rld()"), std::string::npos) << frameset;
        // Comparing the search result with c.reloads checks both ways: with 0 neither the timer
        // nor the reference to the chat frame may be there, while rld() is present in either case.
        EXPECT_EQ(frameset.find("}, 700);") != std::string::npos, c.reloads) << frameset;
        EXPECT_EQ(frameset.find("frames['chat']") != std::string::npos, c.reloads) << frameset;
    }
}

TEST_F(GameSimTest, RequestRecordAndReset) {
    const std::string cookie = DemoCookie();
    sim().Reset();
    (void)sim().Get("/capitalcity/inf.pl?login=" + Enc("Тёмный Рыцарь") + "&9", cookie);
    (void)sim().Post("/suncity/main.pl", "top=" + Enc("Вернуться"), cookie);
    (void)sim().World();  // control paths are not recorded
    auto reqs = sim().Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0]["method"], "GET");
    // The record holds the query twice: "query" with the escapes exactly as they were sent, and
    // "queryText" decoded into readable UTF-8. The same goes for "body" and "bodyText" of a post.
    EXPECT_EQ(reqs[0]["query"], "login=%D2%B8%EC%ED%FB%E9%20%D0%FB%F6%E0%F0%FC&9");
    EXPECT_EQ(reqs[0]["queryText"], "login=Тёмный Рыцарь&9");
    // Parameters are kept as pairs of name and value in the order sent, not as an object, so the
    // first one can be checked by its index.
    EXPECT_EQ(reqs[0]["params"][0], (nlohmann::json{"login", "Тёмный Рыцарь"}));
    EXPECT_EQ(reqs[0]["cookie"], cookie);
    EXPECT_EQ(reqs[1]["method"], "POST");
    EXPECT_EQ(reqs[1]["path"], "/suncity/main.pl");
    EXPECT_EQ(reqs[1]["body"], "top=%C2%E5%F0%ED%F3%F2%FC%F1%FF");
    EXPECT_EQ(reqs[1]["bodyText"], "top=Вернуться");
    EXPECT_EQ(reqs[1]["contentType"], "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[1]["n"].get<int>(), reqs[0]["n"].get<int>() + 1);

    (void)sim().Post("/capitalcity/city.pl", "setch=799&level1=1", cookie);
    sim().Reset();
    EXPECT_TRUE(sim().Requests().empty());
    // Room 1 is where the move just before the reset led. Finding it here shows that the plain
    // reset has touched only the record.
    EXPECT_EQ(Demo()["room"], 1);  // the world keeps its state...
    sim().Reset(true);
    EXPECT_EQ(Demo()["room"], 5);  // ...until it is reset too; the session survives
    EXPECT_EQ(Page("/capitalcity/main.pl", cookie).find("Вы не авторизованы"), std::string::npos);
}

TEST_F(GameSimTest, FaultsOnDemand) {
    const std::string path = "/capitalcity/inf.pl";
    // The arguments after the path are a delay in milliseconds, a status to answer with, and
    // whether to drop the connection. A new fault for the same path takes the place of the old
    // one, so the steps below do not add up.
    sim().Fault(path, 300);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sim().Get(path + "?login=demo").status, 200);
    // Only a lower bound is checked, since a busy machine can make the answer slower but not
    // faster. The steady clock is not moved by changes of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));

    sim().Fault(path, 0, 500);
    EXPECT_EQ(sim().Get(path + "?login=demo").status, 500);
    EXPECT_EQ(sim().Get("/capitalcity/logs.pl?log=1").status, 200);  // other paths unaffected

    sim().Fault(path, 0, 0, true);
    const auto dropped = sim().Get(path + "?login=demo");
    // Status 0 means that no HTTP answer came at all, and the error text then tells why.
    EXPECT_EQ(dropped.status, 0);
    EXPECT_FALSE(dropped.error.empty());
    EXPECT_TRUE(dropped.body.empty());

    sim().ClearFaults();
    EXPECT_EQ(sim().Get(path + "?login=demo").status, 200);
    const auto reqs = sim().RequestsTo(path);
    ASSERT_EQ(reqs.size(), 4u);  // faulted requests are recorded as well
    // The four entries follow the order of the requests above: delayed, answered with 500,
    // dropped, and the last one after the faults were cleared.
    EXPECT_EQ(reqs[0]["fault"], "delay");
    EXPECT_GE(reqs[0]["answeredMs"].get<long long>() - reqs[0]["atMs"].get<long long>(), 300);
    EXPECT_EQ(reqs[2]["answeredMs"], -1);  // dropped: never answered
    EXPECT_LE(reqs[0]["atMs"].get<long long>(), reqs[1]["atMs"].get<long long>());
    EXPECT_EQ(reqs[1]["fault"], "status");
    EXPECT_EQ(reqs[2]["fault"], "drop");
    EXPECT_EQ(reqs[3]["fault"], "");

    // Patterns: a key ending in "*" meets every path and query that start with the rest.
    sim().Fault("/capitalcity/i/*", 400);
    sim().Fault("/capitalcity/inf.pl?short=1*", 0, 503);
    EXPECT_EQ(sim().Get("/capitalcity/inf.pl?short=1&login=demo").status, 503);
    EXPECT_EQ(sim().Get("/capitalcity/inf.pl?login=demo").status, 200);
    // One character's lookup, named in plain letters, meets the escaped request.
    sim().Fault("/capitalcity/inf.pl?short=1&login=Мирана*", 0, 502);
    // Two patterns fit this request, the general one with 503 and the one with the name. The 502
    // shows that the named one wins, while the next request, for another name, falls back to the
    // general one.
    EXPECT_EQ(sim().Get("/capitalcity/inf.pl?short=1&login=" + Enc("Мирана") + "&5").status, 502);
    EXPECT_EQ(sim().Get("/capitalcity/inf.pl?short=1&login=" + Enc("Гоблин") + "&5").status, 503);
    const auto t1 = std::chrono::steady_clock::now();
    const auto slowImage = sim().Get("/capitalcity/i/rooms/5.gif");
    EXPECT_GE(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(400));
    // This fault has a delay and no status, so the picture itself is still delivered.
    EXPECT_EQ(slowImage.status, 200);
    EXPECT_EQ(slowImage.Header("Cache-Control"), "no-store");  // a slow answer stays slow
    // The same picture in another city is outside the pattern and keeps its usual day of caching.
    // If the delayed one were cached too, a second load would skip the delay.
    EXPECT_EQ(sim().Get("/angelscity/i/rooms/5.gif").Header("Cache-Control"), "max-age=86400");
}

// A move sent to a city other than the character's changes nothing there and is refused.
TEST_F(GameSimTest, RefusesAMoveSentToAnotherCity) {
    const std::string archer = sim().Login("Лучник", "luk");
    ASSERT_FALSE(archer.empty());
    sim().Reset();
    struct Case {
        std::string path, cookie, title;
    };
    const Case cases[] = {
        {"/capitalcity/city.pl?level102=1", archer, "Вы не в этом городе"},
        {"/suncity/city.pl?level102=2", archer, "Вы не в этом городе"},
        {"/capitalcity/city.pl?level102=3", "", "Вы не авторизованы"},  // as a browser sends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_NE(Page(c.path, c.cookie).find("<TITLE>" + c.title + "</TITLE>"), std::string::npos);
    }
    // 100 is the room the archer starts in, so neither of the wrongly addressed moves has had an
    // effect.
    EXPECT_EQ(sim().World()["characters"]["Лучник"]["room"], 100);
    const auto reqs = sim().Requests();
    // Refused requests are recorded like others. Their "refused" field is not empty, and an empty
    // one, as at the end of this test, marks a request that went through.
    ASSERT_EQ(reqs.size(), std::size(cases));
    for (const auto& r : reqs)
        EXPECT_NE(r["refused"], "") << r["normPath"];
    // The same move to the character's own city goes through.
    EXPECT_NE(Page("/angelscity/city.pl?level102=4", archer).find("<TITLE>Магазин</TITLE>"),
              std::string::npos);
    EXPECT_EQ(sim().Requests().back()["refused"], "");
}

TEST_F(GameSimTest, MethodsAsTheGameHasThem) {
    const std::string cookie = DemoCookie();
    const std::string form = "application/x-www-form-urlencoded";
    struct Case {
        bool post;
        std::string path, body, contentType;
        long status;
        std::string allow;
    };
    // A wrong method gives 405 with the allowed one in the Allow header. A form post with the
    // wrong content type gives 415 and no such header, which reads as an empty string.
    const Case cases[] = {
        // Form actions only as form posts...
        {false, "/capitalcity/city.pl?setch=799&level1=1", "", "", 405, "POST"},
        {false, "/capitalcity/main.pl?setch=190&level100=2", "", "", 405, "POST"},
        {false, "/capitalcity/zayavka.pl?level=fiz&tmp=3", "", "", 405, "POST"},
        {false, "/capitalcity/battle.pl?battle=4", "", "", 405, "POST"},
        {false, "/capitalcity/enter.pl?login=demo&psw=demo", "", "", 405, "POST"},
        {true, "/capitalcity/city.pl", "setch=799&level1=5", "text/plain", 415, ""},
        {true, "/capitalcity/city.pl", "setch=799&level1=6", "application/json", 415, ""},
        // ...and the pages that are only fetched refuse a post.
        {true, "/capitalcity/ch.pl", "online=1&n=&7", form, 405, "GET"},
        {true, "/capitalcity/inf.pl", "login=demo", form, 405, "GET"},
        {true, "/capitalcity/logs.pl", "log=281937465", form, 405, "GET"},
        {true, "/capitalcity/index.pl", "", form, 405, "GET"},
        {true, "/capitalcity/i/inf.gif", "", form, 405, "GET"},
        {true, "/home/varsel/", "", form, 405, "GET"},
    };
    sim().Reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body + " " + c.contentType);
        // The content type comes after the timeout in the argument list, so the timeout must be
        // written out here. Get takes no content type, and the field stays empty in those cases.
        const auto r = c.post ? sim().Post(c.path, c.body, cookie, 5000, c.contentType)
                              : sim().Get(c.path, cookie);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.Header("Allow"), c.allow);
    }
    const auto reqs = sim().Requests();
    ASSERT_EQ(reqs.size(), std::size(cases));
    for (const auto& r : reqs)
        EXPECT_NE(r["refused"], "") << r["normPath"];
    const auto world = sim().World();
    // The status alone would not show that a refused request was ignored, so the world is checked
    // as well: demo is still in the starting room and no application was filed.
    EXPECT_EQ(world["characters"]["demo"]["room"], 5);  // no refused move moved
    EXPECT_TRUE(world["applications"].empty());

    // The same requests as the game's forms and links send them.
    EXPECT_EQ(sim().Post("/capitalcity/city.pl", "setch=799&level1=8", cookie).status, 200);
    // Parameters after the media type, such as the charset, must not lead to 415.
    EXPECT_EQ(sim()
                  .Post("/capitalcity/city.pl", "setch=799&level1=9", cookie, 5000,
                        "application/x-www-form-urlencoded; charset=windows-1251")
                  .status,
              200);
    EXPECT_EQ(Demo()["room"], 1);
    EXPECT_EQ(sim().Post("/capitalcity/zayavka.pl", "level=fiz&tmp=10", cookie).status, 200);
    EXPECT_EQ(sim().Post("/capitalcity/battle.pl", "battle=11", cookie).status, 200);
    EXPECT_EQ(sim().Get("/capitalcity/battle.pl?12", cookie).status, 200);
    EXPECT_EQ(sim().Post("/capitalcity/main.pl", "top=" + "Вернуться"_w, cookie).status, 200);
    // Going back is the action accepted by both methods here, as a form post and as a link.
    EXPECT_EQ(sim().Get("/capitalcity/main.pl?top=" + Enc("Вернуться"), cookie).status, 200);
    EXPECT_EQ(sim().World()["applications"].size(), 1u);
}

// A dropped request that the client sends again is dropped again but recorded once.
TEST_F(GameSimTest, RecordsADroppedRequestOnce) {
    // The login comes before the reset and the fault, so that only the moves are counted.
    const std::string cookie = DemoCookie();
    sim().Reset();
    sim().Fault("/capitalcity/city.pl", 0, 0, true);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(sim().Post("/capitalcity/city.pl", "setch=799&level1=77", cookie).status, 0);
    // Only the last number of the body differs from the three sends before, and that is enough to
    // make it a request of its own.
    EXPECT_EQ(sim().Post("/capitalcity/city.pl", "setch=799&level1=78", cookie).status, 0);
    auto moves = sim().RequestsTo("/capitalcity/city.pl");
    ASSERT_EQ(moves.size(), 2u);  // the retries of the first, then another request
    // Three sends make one entry with two retries: the first send is not counted as a retry.
    EXPECT_EQ(moves[0]["retries"], 2);
    EXPECT_EQ(moves[0]["fault"], "drop");
    EXPECT_EQ(moves[1]["retries"], 0);
    // A dropped move is not carried out, however often it is sent.
    EXPECT_EQ(Demo()["room"], 5);
    sim().ClearFaults();
    EXPECT_EQ(sim().Post("/capitalcity/city.pl", "setch=799&level1=77", cookie).status, 200);
    // The body is the same as that of the first dropped request, yet it gets a new entry: once the
    // fault is gone this is not counted as another retry.
    EXPECT_EQ(sim().RequestsTo("/capitalcity/city.pl").size(), 3u);
    EXPECT_EQ(Demo()["room"], 1);
}

// Game pages may be kept a while; logins, refusals and the record never.
TEST_F(GameSimTest, PagesAreCacheableAsAServerHasThem) {
    const std::string cookie = DemoCookie();
    struct Case {
        std::string path, cacheControl;
    };
    const Case cases[] = {
        {"/capitalcity/main.pl", "max-age=60"},
        {"/capitalcity/ch.pl?online=1&n=&1", "max-age=60"},
        {"/capitalcity/inf.pl?login=demo", "max-age=60"},
        {"/capitalcity/i/inf.gif", "max-age=86400"},
        {"/angelscity/main.pl", "no-store"},  // a refusal
        {"/_sim/requests", "no-store"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim().Get(c.path, cookie).Header("Cache-Control"), c.cacheControl) << c.path;
    EXPECT_EQ(sim().Post("/capitalcity/enter.pl", "login=demo&psw=demo").Header("Cache-Control"),
              "no-store");
    // The record says whether the request asked for a fresh page (curl does not).
    EXPECT_EQ(sim().Requests().front()["noCache"], false);
}

// A stalled answer never comes, and holds neither the other requests nor the shutdown.
TEST(GameSimStall, AStalledAnswerDoesNotHoldTheShutdown) {
    // Held by pointer because the test destroys the server itself, while a request is still
    // waiting.
    auto sim = std::make_unique<GameSim>();
    sim->Stall("/capitalcity/logs.pl");
    // The short limit of 500 ms ends the wait on the client's side, which again shows as status 0.
    EXPECT_EQ(sim->Get("/capitalcity/logs.pl?log=1", {}, 500).status, 0);  // timed out
    EXPECT_EQ(sim->Get("/capitalcity/inf.pl?login=demo").status, 200);
    // The limit of 20 seconds is far above the 2 seconds allowed at the end, so if the thread
    // finishes in time it was the shutdown that freed it, not its own timeout.
    std::thread waiting([&] { (void)sim->Get("/capitalcity/logs.pl?log=2", {}, 20000); });
    const auto recorded = [&] { return sim->RequestsTo("/capitalcity/logs.pl").size() == 2; };
    // The shutdown must happen while the second request is held, so the test first waits until the
    // server has recorded it, for at most 100 times 20 ms plus the time of the queries.
    for (int i = 0; i < 100 && !recorded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(recorded());
    EXPECT_EQ(sim->RequestsTo("/capitalcity/logs.pl")[1]["fault"], "stall");
    const auto t0 = std::chrono::steady_clock::now();
    // Destroying the server comes before the join. The other way round the join would sit out the
    // full 20 seconds.
    sim.reset();
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(GameSimLatency, EveryRequestWaitsTheLatency) {
    GameSim::Options o;
    // The first number is the wait in milliseconds, the second how far it may vary either way, so
    // the shortest wait is 400 - 50 = 350. The upper bound below is wide to allow for a slow
    // machine.
    o.latency = "400:50";
    GameSim sim(o);
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(sim.Get("/capitalcity/inf.pl?login=demo").status, 200);
        const auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_GE(took, std::chrono::milliseconds(350));
        EXPECT_LT(took, std::chrono::milliseconds(2000));
    }
    // The control paths answer at once.
    const auto t0 = std::chrono::steady_clock::now();
    (void)sim.Requests();
    // 250 ms is below the shortest possible latency of 350, so a control request that had waited
    // would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    // Not a number, a negative wait, a spread larger than the wait itself (100 - 200 would be
    // below zero) and a missing spread: each must stop the start with an exception and not be read
    // as some default.
    for (const char* bad : {"x", "-5", "100:200", "100:"}) {
        o.latency = bad;
        EXPECT_THROW(GameSim{o}, std::runtime_error) << bad;
    }
}

TEST_F(GameSimTest, OutsideSitesAndUnknownPaths) {
    struct Case {
        std::string path, title;
    };
    const Case cases[] = {
        {"/home/varsel/", "Varsel - Lite"},
        {"/home/bk/news/", "Газета FCN"},
        {"/home/bk/enc/", "Энциклопедия БК"},
        {"/forumboard/forumdisplay.php?&forumid=7", "Форум Varsel"},
        {"/clan/", "Сайт клана"},
        {"/shop/brm/shops.php", "Магазины"},
        {"/shop/brm/commission.php", "Коммисионки"},
        {"/shop/brm/sravnilka.php", "Сравнилка"},
        {"/exptable/table/", "Таблица опыта"},
        {"/sh/logs/?bkurl=" + sim().BaseUrl() + "logs.pl?log=281937465", "SH анализатор лога"},
        {"/darclan/cgi-bin/analizator.pl?Log=" + sim().BaseUrl() +
             "logs.pl?log=281937465&Score=on&Graph=on&GraphType=1",
         "Darclan анализатор лога"},
        {"/suncity/forum/", "Форум Sun city"},
        {"/capitalcity/encicl/object/sword4.html", "Энциклопедия: object/sword4.html"},
    };
    // Page is called without a cookie, so these sites must answer visitors who have no session.
    for (const Case& c : cases)
        EXPECT_NE(Page(c.path).find("<TITLE>" + c.title + "</TITLE>"), std::string::npos) << c.path;

    const std::string avatars = Page("/home/varsel/foto/all2.htm");
    EXPECT_NE(avatars.find("demo=av001"), std::string::npos);
    EXPECT_NE(avatars.find("Тёмный Рыцарь=av003"), std::string::npos);
    // The avatar page has to begin with the picture, as rfind at position 0 looks nowhere else,
    // and the picture's address must lead to the outside host.
    EXPECT_EQ(Page("/home/varsel/foto/av001.htm").rfind("<IMG src=\"" + sim().HomeUrl(), 0), 0u);
    EXPECT_EQ(sim().Get("/home/varsel/foto/zzzzz.htm").status, 404);
    // A test's own fragment for an avatar code; the leak address answers and is recorded.
    sim().AvatarFragment("hostl", "<IMG src=x onerror=\"alert('Ура')\">");
    // Equality and not a search: the fragment is served exactly as given, with nothing put around
    // it and nothing escaped.
    EXPECT_EQ(Page("/home/varsel/foto/hostl.htm"), "<IMG src=x onerror=\"alert('Ура')\">");
    sim().Reset();
    EXPECT_EQ(sim().Get("/leak?c=gsid%3D1").status, 204);
    ASSERT_EQ(sim().RequestsTo("/leak").size(), 1u);
    // The query is recorded as sent, so "%3D" stays escaped.
    EXPECT_EQ(sim().RequestsTo("/leak")[0]["query"], "c=gsid%3D1");

    const auto gif = sim().Get("/capitalcity/i/helmet1.gif");
    EXPECT_EQ(gif.status, 200);
    EXPECT_EQ(gif.Header("Content-Type"), "image/gif");
    // Empties the record so that at(0) below is the request for the unknown path, which is
    // recorded although it gets 404.
    sim().Reset();
    EXPECT_EQ(sim().Get("/nowhere/at/all?x=1").status, 404);
    EXPECT_EQ(sim().Requests().at(0)["path"], "/nowhere/at/all");
}

// Every host is bound to its own loopback address, not to all addresses.
TEST_F(GameSimTest, ListensOnLoopbackAddressesOnly) {
    // Tells whether something accepts connections at the address. It is used both ways below: the
    // server's own addresses must accept, the others must not.
    auto connects = [](sockaddr_in addr) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    };
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    std::vector<std::string> hosts = {sim().Origin().substr(7)};
    for (const char* city : {"capitalcity", "angelscity", "demonscity", "devilscity", "suncity"})
        hosts.push_back(sim().CityHost(city));
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        const auto colon = host.find(':');
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(std::stoi(host.substr(colon + 1))));
        ASSERT_EQ(inet_pton(AF_INET, host.substr(0, colon).c_str(), &addr.sin_addr), 1);
        EXPECT_EQ(ntohl(addr.sin_addr.s_addr) >> 24, 127u);
        EXPECT_TRUE(connects(addr));
        // The port stays the same and only the address changes. A server bound to all addresses
        // would accept here too.
        inet_pton(AF_INET, "127.0.0.99", &addr.sin_addr);  // loopback, but no host of ours
        EXPECT_FALSE(connects(addr));
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            // An interface may have no address at all, and the list also holds other families,
            // whose entries must not be read as sockaddr_in.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
                continue;
            // A copy, so that setting the port does not change the system's list. Loopback entries
            // are skipped next, as the server may rightly listen there.
            sockaddr_in a = *reinterpret_cast<sockaddr_in*>(i->ifa_addr);
            if ((ntohl(a.sin_addr.s_addr) >> 24) == 127)
                continue;
            // Already in network order, so it is taken over without htons.
            a.sin_port = addr.sin_port;
            EXPECT_FALSE(connects(a)) << i->ifa_name;
        }
    }
    freeifaddrs(list);
}

TEST(GameSimAccounts, AccountsFileReplacesTheBuiltInAccounts) {
    const char* fixturesDir = std::getenv("VARSEL_FIXTURES");
    // Must stop the test here, since building a string from a null pointer is undefined. The
    // variable has to be set for this test to run.
    ASSERT_NE(fixturesDir, nullptr);
    const std::string fixtures = fixturesDir;
    // The file reaches the server as a command line argument at its start, so each accounts file
    // needs a new GameSim.
    auto withAccounts = [&](const std::string& file) {
        GameSim::Options o;
        o.extraArgs = {"--accounts", fixtures + "/gamesim/" + file};
        return o;
    };
    GameSim sim(withAccounts("accounts.txt"));
    // The file takes the place of the built-in accounts and does not add to them, so demo can no
    // longer log in.
    EXPECT_TRUE(sim.Login("demo", "demo").empty());
    const std::string cookie = sim.Login("tester", "secret");
    ASSERT_FALSE(cookie.empty());
    // The reply is the same hand-over with a ticket as for the built-in accounts, here to the city
    // that the file gives the character.
    EXPECT_EQ(sim.Post("/capitalcity/enter.pl", "login=" + Enc("Воевода") + "&psw=pass")
                  .Header("Location")
                  .rfind(sim.BaseUrl("devilscity") + "enter.pl?ticket=", 0),
              0u);
    const auto tester = sim.World()["characters"]["tester"];
    EXPECT_EQ(tester["city"], "demonscity");
    // Characters from the file start with as many things in the backpack as demo does.
    EXPECT_EQ(tester["backpack"].size(), 32u);

    // A file that cannot be read as accounts makes the start fail with an exception, and the
    // server does not run on with part of it.
    EXPECT_THROW(GameSim{withAccounts("accounts-bad.txt")}, std::runtime_error);
}

}  // namespace
