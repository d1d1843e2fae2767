#include "session/MapRoutes.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The whole table: one number per request, drawn as the request is built; every walk ends
// with the refresh of the "online" frame; object names are unique.
TEST(MapRoutes, EveryWalkEndsWithTheOnlineListAndDrawsItsNumbersInOrder) {
    std::set<std::string> names;
    for (const MapRoute& route : MapRoutes()) {
        SCOPED_TRACE(route.button);
        EXPECT_TRUE(names.insert(route.button).second);
        EXPECT_EQ(FindMapRoute(route.button), &route);
        if (!route.reacts) {
            EXPECT_TRUE(route.Steps().empty());
            continue;
        }
        ASSERT_FALSE(route.Steps().empty());
        int drawn = 0;
        const auto next = [&drawn] { return "<" + std::to_string(++drawn) + ">"; };
        int expectedDraws = 0;
        for (const MapStep& step : route.Steps()) {
            const MapRequest r = BuildMapRequest(step, next);
            if (step.cacheBuster) {
                ++expectedDraws;
                EXPECT_TRUE(r.data.ends_with("<" + std::to_string(expectedDraws) + ">")) << r.data;
            }
            EXPECT_EQ(drawn, expectedDraws) << "drawn when its own request is built";
            EXPECT_EQ(r.kind == MapRequest::Kind::PostFrame, step.kind == MapStep::Kind::Post);
        }
        const MapRequest last = BuildMapRequest(route.Steps().back(), next);
        EXPECT_EQ(last.frame, "online");
        EXPECT_TRUE(last.data.starts_with("ch.pl?online=1&n=&")) << last.data;
    }
    EXPECT_EQ(names.size(), 22u);
    EXPECT_EQ(FindMapRoute("XPButton44"), nullptr);
}

TEST(MapRoutes, TheFixedWordOfTheNewcomersHallIsSentEncoded) {
    const MapRoute* route = FindMapRoute("XPButton21");
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->Steps().size(), 3u);
    int drawn = 0;
    const MapRequest r =
        BuildMapRequest(route->Steps()[1], [&drawn] { return std::to_string(++drawn); });
    EXPECT_EQ(drawn, 0) << "no number on this address";
    EXPECT_EQ(r.frame, "main");
    ASSERT_TRUE(r.data.starts_with("main.pl?top=")) << r.data;
    // Plain ASCII in the address; the game decodes it as the word of its own button.
    for (const char c : r.data)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(text::FormDecode(r.data.substr(12)), "Вернуться"_w);
}

}  // namespace
