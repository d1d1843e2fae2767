// W2's history, the battle-log redirect, the link table and the contacts editor's slot number.
#include "app/CityTable.h"
#include "app/ProgramSettings.h"
#include "common/Cp1251.h"
#include "w2/BattleLogRedirect.h"
#include "w2/LinkTable.h"
#include "w2/UrlHistory.h"

#include <gtest/gtest.h>

namespace {

// Wraps the bytes as they are, for texts put together at run time where a literal cannot be used.
cp1251::Text Bytes(std::string bytes) {
    return cp1251::Text::FromBytes(std::move(bytes));
}

}  // namespace

TEST(UrlHistory, TenSlotsNewestFirstAndNoDuplicates) {
    // A new address goes into slot 0 and pushes the others down by one. After ten additions the
    // first address has reached slot 9, and captions move together with their addresses.
    UrlHistory h;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(h.Add(Bytes("http://x/" + std::to_string(i)), Bytes("t" + std::to_string(i))));
    EXPECT_EQ(h.Url(0), "http://x/9"_gt);
    EXPECT_EQ(h.Caption(0), "t9"_gt);
    EXPECT_EQ(h.Url(9), "http://x/0"_gt);
    EXPECT_EQ(h.Caption(9), "t0"_gt);

    EXPECT_TRUE(h.Add("http://x/10"_gt, "t10"_gt));  // the oldest drops out
    EXPECT_EQ(h.Url(0), "http://x/10"_gt);
    EXPECT_EQ(h.Url(9), "http://x/1"_gt);
    EXPECT_EQ(h.Caption(9), "t1"_gt);

    // An address already held, also the oldest, changes neither slots nor captions.
    EXPECT_FALSE(h.Add("http://x/1"_gt, "other title"_gt));
    // Adding the newest address again is refused in the same way, and neither its place nor its
    // caption is updated.
    EXPECT_FALSE(h.Add("http://x/10"_gt, "other title"_gt));
    EXPECT_EQ(h.Url(0), "http://x/10"_gt);
    EXPECT_EQ(h.Caption(0), "t10"_gt);
    EXPECT_EQ(h.Caption(9), "t1"_gt);
}

TEST(UrlHistory, EmptySlotsCountAsAddresses) {
    UrlHistory h;
    // Unused slots hold an empty address, so an empty address counts as already present and is
    // refused by the same duplicate check.
    EXPECT_FALSE(h.Add(""_gt, "blank"_gt));
    EXPECT_TRUE(h.Add("http://a/"_gt, ""_gt));
    EXPECT_FALSE(h.Visible(0));  // no caption: hidden, though the slot holds the address
    EXPECT_EQ(h.Url(0), "http://a/"_gt);
}

TEST(UrlHistory, LongCaptionsAreShortenedForGood) {
    UrlHistory h;
    // The limit is 50 characters: the first caption just fits. The second has 47 + 4 = 51 and is
    // cut to its first 47 plus three dots, which makes 50 again.
    const cp1251::Text c50 = Bytes(std::string(50, 'a')),
                       c51 = Bytes(std::string(47, 'b') + "cdef");
    h.Add("http://1/"_gt, c51);
    h.Add("http://2/"_gt, c50);
    EXPECT_EQ(h.Caption(1), c51);  // untouched until the menu is refreshed
    // Refreshing is what shortens, and it changes the stored caption, not merely a displayed copy.
    h.RefreshHistoryMenu();
    EXPECT_EQ(h.Caption(0), c50);
    EXPECT_EQ(h.Caption(1), Bytes(std::string(47, 'b') + "..."));
    h.Add("http://3/"_gt, "c"_gt);
    EXPECT_EQ(h.Caption(2), Bytes(std::string(47, 'b') + "..."));  // the short form moves down
    // Three addresses were added, so slots 3 to 9 are still unused. Their captions are empty,
    // which hides them.
    for (int k = 3; k < UrlHistory::kSize; ++k)
        EXPECT_FALSE(h.Visible(k));
}

namespace {

CityTable TestCities() {
    CityTable t = CityTable::WithDefaults();
    // Gives each city a different base built from its key, so a redirect that picked the wrong
    // city would show in the expected address.
    for (City& c : t.cities)
        c.baseUrl = "http://127.0.0.1:5/" + c.key + "/";
    return t;
}

const std::string kSh = "http://sh.example/";
const std::string kDarclan = "http://darclan.example/";

}  // namespace

TEST(RedirectBattleLog, EveryCityAndAnalyzer) {
    const CityTable cities = TestCities();
    for (const City& c : cities.cities) {
        // The text after "log=" carries another parameter. It must reach each target whole, which
        // shows that the id is not cut at the "&".
        const std::string url = c.baseUrl + "logs.pl?log=1234.56&p=2";
        const std::string base = c.baseUrl + "logs.pl?";
        SCOPED_TRACE(c.key);
        EXPECT_EQ(RedirectBattleLog(url, cities, kAnalyzerDarclan, kSh, kDarclan),
                  kDarclan + "cgi-bin/analizator.pl?Log=" + base +
                      "log=1234.56&p=2&Score=on&Graph=on&GraphType=1");
        EXPECT_EQ(RedirectBattleLog(url, cities, kAnalyzerSH, kSh, kDarclan),
                  kSh + "logs/?bkurl=" + base + "log=1234.56&p=2");
        EXPECT_EQ(RedirectBattleLog(url, cities, kAnalyzerBK, kSh, kDarclan),
                  base + "analiz=1234.56&p=2");
        // An empty result means the page is left where it is. Switching the analyzer off and
        // choosing none both give it.
        EXPECT_EQ(RedirectBattleLog(url, cities, kAnalyzerOff, kSh, kDarclan), "");
        EXPECT_EQ(RedirectBattleLog(url, cities, kAnalyzerNone, kSh, kDarclan), "");
    }
}

TEST(RedirectBattleLog, OnlyWithinTheFirst57CharactersAndIdsOfAtMost99) {
    const CityTable cities = TestCities();
    const std::string sun = cities.BaseUrl("suncity");
    // The prefix ends at character 57 exactly / one further.
    const std::string pad57 = std::string(57 - (sun.size() + 12), 'p');
    // The searched prefix is the city's base plus the 12 characters of "logs.pl?log=". With a base
    // of 27 characters the padding is 57 - 39 = 18, so the prefix ends at 57 and is accepted
    // below. The extra "x" moves the end to 58, and nothing is found.
    EXPECT_EQ(
        RedirectBattleLog("x" + pad57 + sun + "logs.pl?log=1", cities, kAnalyzerBK, kSh, kDarclan),
        "");
    EXPECT_EQ(RedirectBattleLog(pad57 + sun + "logs.pl?log=1", cities, kAnalyzerBK, kSh, kDarclan),
              sun + "logs.pl?analiz=1");
    // An id over the limit is cut and not refused: 150 digits go in and the first 99 come out.
    const std::string longId(150, '7');
    EXPECT_EQ(RedirectBattleLog(sun + "logs.pl?log=" + longId, cities, kAnalyzerBK, kSh, kDarclan),
              sun + "logs.pl?analiz=" + std::string(99, '7'));
    // An empty id is still a battle log address and is redirected with nothing after the "=".
    EXPECT_EQ(RedirectBattleLog(sun + "logs.pl?log=", cities, kAnalyzerBK, kSh, kDarclan),
              sun + "logs.pl?analiz=");
    EXPECT_EQ(RedirectBattleLog(sun + "inf.pl?login=x", cities, kAnalyzerBK, kSh, kDarclan), "");
    EXPECT_EQ(RedirectBattleLog("", cities, kAnalyzerBK, kSh, kDarclan), "");
}

TEST(RedirectBattleLog, ARedirectedPageIsNotRedirectedAgain) {
    // Short hosts: every target holds a city prefix within its first 57 characters.
    CityTable cities = CityTable::WithDefaults();
    for (City& c : cities.cities)
        c.baseUrl = "http://c/" + c.key.substr(0, 2) + "/";
    const std::string sh = "http://s/", darclan = "http://d/";
    // With these hosts the first target has the log prefix ending at character 9 + 5 + 7 + 24 =
    // 45. That is inside the first 57, so the position limit alone does not stop a second
    // redirect.
    const std::string log = "http://c/su/logs.pl?log=42";
    for (int choice : {kAnalyzerSH, kAnalyzerDarclan, kAnalyzerBK}) {
        const std::string target = RedirectBattleLog(log, cities, choice, sh, darclan);
        // Must stop the test on an empty target. An empty address is never redirected, so the
        // checks below would pass without testing anything.
        ASSERT_FALSE(target.empty()) << choice;
        for (int again : {kAnalyzerSH, kAnalyzerDarclan, kAnalyzerBK})
            EXPECT_EQ(RedirectBattleLog(target, cities, again, sh, darclan), "") << target;
    }
}

TEST(LinkTable, AddressesFromTheSettings) {
    ProgramSettings s;
    // City bases end in a slash and the other sites below do not. The expected addresses have
    // exactly one slash at each joint, so the table has to treat the two kinds differently.
    for (City& c : s.cities.cities)
        c.baseUrl = "http://" + c.key + ".example/";
    s.homeSite = "http://home.example";
    s.forumBoard = "http://board.example";
    s.clanSite = "http://clan.example";
    s.clanName = "Кланище"_w;
    s.shopSite = "http://shop.example";
    s.expTableSite = "http://exp.example";
    struct Row {
        const char* action;
        const char* item;
        const char* submenu;
        std::string caption;
        std::string address;
    } expected[] = {
        {"ForumCapital", "Capital1", "N30", "Форум Capital"_w, "http://capitalcity.example/forum/"},
        {"ForumAngel", "Angels1", "N30", "Форум Angels"_w, "http://angelscity.example/forum/"},
        {"ForumSun", "Sun1", "N30", "Форум Sun"_w, "http://suncity.example/forum/"},
        {"ForumDem", "Demons1", "N30", "Форум Demons"_w, "http://demonscity.example/forum/"},
        {"ForumDevil", "Devils1", "N30", "Форум Devils"_w, "http://devilscity.example/forum/"},
        {"ForumVarsel", "ForumVarsel1", "N30", "Форум Varsel"_w,
         "http://board.example/forumdisplay.php?&forumid=7"},
        {"gazFCN", "FCN1", "Ufptns1", "FCN", "http://home.example/bk/news/"},
        {"ClanSite", "ClanSite1", "N70", "Кланище"_w, "http://clan.example/"},
        {"magCaptl", "N31", "", "\"Магазины\""_w, "http://shop.example/brm/shops.php"},
        {"Infokomki", "N72", "", "\"Коммисионки\""_w, "http://shop.example/brm/commission.php"},
        {"Sravnilka", "N71", "", "\"Сравнилка\""_w, "http://shop.example/brm/sravnilka.php"},
        {"encl", "N32", "", "Энциклопедия"_w, "http://home.example/bk/enc/"},
        {"rasch", "N33", "", "Рас. опыта"_w, "http://exp.example/table/"},
    };
    const auto table = InfoLinkTable(s);
    // Stops here when the lengths differ, because the loop uses the table's size to index the
    // expected rows.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // These fields are C strings, so they are compared by content. A plain equality check
        // would compare pointers.
        EXPECT_STREQ(table[i].action, expected[i].action);
        EXPECT_STREQ(table[i].item, expected[i].item);
        EXPECT_STREQ(table[i].submenu, expected[i].submenu);
        EXPECT_EQ(table[i].caption, expected[i].caption) << i;
        EXPECT_EQ(table[i].address, expected[i].address) << i;
        // Row 7 is the clan site, the one entry with a category of its own. Inserting a row before
        // it would shift this index.
        EXPECT_STREQ(table[i].category, i == 7 ? "klans" : "info");
    }
}

TEST(LinkTable, NamesArePercentEncodedInWindows1251) {
    // Each letter is one byte in Windows-1251 and so gives one escape: "Т" becomes %D2. In UTF-8
    // the same letter would take two.
    EXPECT_EQ(CharacterInfoUrl("http://c/capitalcity/", "Тестер"_w),
              "http://c/capitalcity/inf.pl?login=%D2%E5%F1%F2%E5%F0");
    // A space becomes %20 and a real plus sign %2B, so the two stay distinct, and "&", "=" and "#"
    // cannot break up the query.
    EXPECT_EQ(CharacterInfoUrl("http://c/", "a b&c=d#e+f%"),
              "http://c/inf.pl?login=a%20b%26c%3Dd%23e%2Bf%25");
    EXPECT_EQ(CharacterInfoUrl("http://c/", ""), "http://c/inf.pl?login=");
}

TEST(LinkTable, SlotNumbers) {
    // Slots run from 1 to 30. A number outside is moved to the nearest end and asks for the text
    // to be rewritten: "45" gives 30, "-3" gives 1. Text that is not a whole number gives slot 1
    // and is left as typed. "99999999999" is too large for a 32-bit int and counts as such text,
    // so it gives 1 and not 30.
    struct Case {
        const char* text;
        int slot;
        bool rewrite;
    } cases[] = {
        {"1", 1, false},   {"30", 30, false}, {"7", 7, false},           {"45", 30, true},
        {"31", 30, true},  {"0", 1, true},    {"-3", 1, true},           {"", 1, false},
        {"abc", 1, false}, {"5x", 1, false},  {"99999999999", 1, false},
    };
    for (const auto& c : cases) {
        const SlotText s = SlotFromText(c.text);
        EXPECT_EQ(s.slot, c.slot) << c.text;
        EXPECT_EQ(s.rewrite, c.rewrite) << c.text;
    }
}
