/*
 * Checks which city's base address a page address leads to and what values CacheBuster draws. A
 * hand-filled table keeps the city cases independent of the defaults; the drawn values are checked
 * as text before they are read as numbers.
 */
#include "app/CityTable.h"
#include "session/CacheBuster.h"
#include "session/CityResolution.h"

#include <gtest/gtest.h>

#include <set>

TEST(CityBaseUrl, TheKeyTestedLastWins) {
    CityTable t;
    const char* keys[] = {"angelscity", "demonscity", "devilscity", "capitalcity", "suncity"};
    // The index gives the order of testing: suncity at 4 beats angelscity at 0, wherever the two
    // stand in the address.
    for (std::size_t i = 0; i < 5; ++i)
        t.cities[i] = {keys[i], std::string("http://") + keys[i] + "/"};
    struct Case {
        const char* location;
        const char* base;
    } cases[] = {
        {"http://h/capitalcity/index.pl", "http://capitalcity/"},
        {"http://angelscity.x/suncity/", "http://suncity/"},  // both: the sun city is tested last
        {"http://suncity.x/angelscity/", "http://suncity/"},
        {"http://devilscity.demonscity/", "http://devilscity/"},
        {"about:blank", ""},
        {"", ""},
        {"http://CapitalCity/", ""},  // case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(CityBaseUrlFor(c.location, t), c.base) << c.location;
    EXPECT_EQ(t.Capital(), "http://capitalcity/");
    EXPECT_EQ(t.BaseUrl("nocity"), "");
}

TEST(CacheBuster, StaysBelowTheBoundWithoutSignOrLeadingZeros) {
    CacheBuster cb(1);
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        const std::string v = cb.Next();
        ASSERT_FALSE(v.empty());
        ASSERT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << v;
        ASSERT_TRUE(v == "0" || v[0] != '0') << v;
        ASSERT_LT(std::stoull(v), 1333927250ull) << v;
        seen.insert(v);
    }
    // 20000 draws below 1333927250 repeat about 0.15 times on average, so 19900 leaves wide room
    // for chance.
    EXPECT_GT(seen.size(), 19900u);  // drawn anew each time
}
