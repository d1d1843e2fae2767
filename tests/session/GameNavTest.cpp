/*
 * Drives GameNav and DocumentText against a fake browser that records requests. A test sets the
 * shown address or completes a document, makes the call, then reads back the recorded request or
 * the returned text.
 */
#include "session/GameNav.h"
#include "support/FakeBrowser.h"

#include <gtest/gtest.h>

namespace {

struct Nav {
    Nav() : cities(CityTable::WithDefaults()), nav(gameView, cities, cb) {
        // The addresses are rewritten after nav is built, so nav has to see the table as it stands
        // at the time of a post.
        for (City& c : cities.cities)
            c.baseUrl = "http://h/" + c.key + "/";
    }
    FakeBrowser gameView;
    CityTable cities;
    CacheBuster cb{3};
    GameNav nav;
};

}  // namespace

TEST(GameNav, PostGoesToTheShownCityAndAloneOnABlankPage) {
    Nav n;
    // No location is set yet, so no city key matches and the relative address goes out without a
    // base.
    n.nav.PostFrame("city.pl"_gt, "main"_gt, "a=1+2"_gt);
    n.gameView.SetLocation("http://h/suncity/index.pl");
    n.nav.PostFrame("city.pl"_gt, "main"_gt, "a=1+2"_gt);
    ASSERT_EQ(n.gameView.Requests().size(), 2u);
    EXPECT_EQ(n.gameView.Requests()[0].url, "city.pl");
    EXPECT_EQ(n.gameView.Requests()[1].url, "http://h/suncity/city.pl");
    EXPECT_EQ(n.gameView.Requests()[1].frame, "main");
    EXPECT_EQ(n.gameView.Requests()[1].body, "a=1+2");  // sent as it is
}

TEST(GameNav, FrameNavigationKeepsTheRelativeAddress) {
    Nav n;
    n.gameView.SetLocation("http://h/capitalcity/index.pl");
    n.nav.NavigateFrame("main"_gt, "battle.pl?12"_gt);
    ASSERT_EQ(n.gameView.Requests().size(), 1u);
    EXPECT_EQ(n.gameView.Requests()[0].kind, FakeBrowser::Kind::NavigateFrame);
    EXPECT_EQ(n.gameView.Requests()[0].url, "battle.pl?12");
}

TEST(DocumentText, TwoSpacesTheRootElementAndCrLfAndTheHolderKeepsIt) {
    FakeBrowser b;
    // The old text shows that the holder is overwritten even when there is no document to read.
    std::string holder = "old";
    EXPECT_EQ(DocumentText(b, holder), "");  // no document yet
    EXPECT_EQ(holder, "");
    b.CompleteDocument("<html><body>x</body></html>");
    const std::string text = DocumentText(b, holder);
    EXPECT_EQ(text.rfind("  <HTML>", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text.find("<BODY>x</BODY>"), std::string::npos) << text;
    EXPECT_EQ(holder, text);
}
