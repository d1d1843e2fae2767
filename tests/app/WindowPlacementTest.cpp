// The kept size and position of a window: read from any text, put back on a screen that exists.
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

using placement::Rect;

TEST(WindowPlacement, GeometryTextReadsOnlyFourNumbers) {
    struct Case {
        const char* text;
        std::optional<Rect> expected;
    } cases[] = {
        {"20,30,640,480", Rect{20, 30, 640, 480}},
        {" -20 , -30 ,640, 480 ", Rect{-20, -30, 640, 480}},
        {"", std::nullopt},
        {"20,30,640", std::nullopt},
        {"20,30,640,480,1", std::nullopt},
        {"20,30,0,480", std::nullopt},
        {"20,30,-640,480", std::nullopt},
        {"20,30,640,480x", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"20,30,640,100000", std::nullopt},
        {"99999999999999999999,0,1,1", std::nullopt},
        {"+20,30,640,480", std::nullopt},
        {"20,,640,480", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(placement::ParseGeometry(c.text), c.expected);
        if (c.expected) {
            EXPECT_EQ(placement::ParseGeometry(placement::GeometryText(*c.expected)), c.expected);
        }
    }
    const std::string bytes("1\0,2,3,4\xff", 10);
    EXPECT_FALSE(placement::ParseGeometry(bytes));
}

TEST(WindowPlacement, OnTheScreenItSharesMostOrElseThePrimary) {
    const std::vector<Rect> screens = {{0, 0, 1280, 1000}, {1280, 0, 1920, 1050}};
    struct Case {
        Rect saved;
        Rect expected;
    } cases[] = {
        {{100, 100, 697, 527}, {100, 100, 697, 527}},    // as it was
        {{1500, 200, 800, 600}, {1500, 200, 800, 600}},  // on the second screen
        {{1100, 50, 697, 527}, {1280, 50, 697, 527}},    // mostly on the second: wholly there
        {{5000, 5000, 697, 527}, {583, 473, 697, 527}},  // its screen is gone: the primary
        {{-900, -900, 697, 527}, {0, 0, 697, 527}},      // the same
        {{10, 10, 2000, 3000}, {0, 0, 1280, 1000}},      // larger than the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(placement::GeometryText(c.saved));
        EXPECT_EQ(placement::PlaceOnScreens(c.saved, screens), c.expected);
    }
    EXPECT_FALSE(placement::PlaceOnScreens({0, 0, 10, 10}, {}));
}
