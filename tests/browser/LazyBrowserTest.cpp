// The hidden browsers made on first use: nothing is built before a request, the first request
// builds the real browser once and reaches it, and its signals reach the features connected to
// the stand-in.
#include "browser/LazyBrowser.h"
#include "support/FakeBrowser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Made {
    std::vector<FakeBrowser*> browsers;
    LazyBrowser::Factory Factory() {
        return [this](QObject* parent) -> Browser* {
            browsers.push_back(new FakeBrowser(parent));
            return browsers.back();
        };
    }
};

TEST(LazyBrowser, QueriesBeforeTheFirstRequestBuildNothing) {
    Made made;
    LazyBrowser lazy(made.Factory());
    EXPECT_EQ(lazy.LocationUrl(), "");
    EXPECT_EQ(lazy.LocationName(), "");
    EXPECT_EQ(lazy.DocumentMarkup(), "");
    EXPECT_FALSE(lazy.GoForward());
    EXPECT_TRUE(lazy.Stop());
    lazy.Paste();
    EXPECT_EQ(lazy.View(), nullptr);
    EXPECT_FALSE(lazy.Made());
    EXPECT_TRUE(made.browsers.empty());
}

TEST(LazyBrowser, EveryKindOfRequestBuildsOneBrowserAndReachesIt) {
    using Kind = FakeBrowser::Kind;
    const std::vector<std::pair<const char*, std::function<void(Browser&)>>> firsts = {
        {"navigate", [](Browser& b) { b.Navigate("http://127.0.0.1/ch.pl"); }},
        {"frame", [](Browser& b) { b.NavigateFrame("main", "main.pl"); }},
        {"post", [](Browser& b) { b.Post("http://127.0.0.1/enter.pl", "", "a=1"); }},
        {"write", [](Browser& b) { b.WriteDocument("<p>x</p>"); }},
    };
    for (const auto& [what, first] : firsts) {
        Made made;
        LazyBrowser lazy(made.Factory());
        lazy.setObjectName(QStringLiteral("WebRuk"));
        first(lazy);
        ASSERT_EQ(made.browsers.size(), 1u) << what;
        FakeBrowser& real = *made.browsers[0];
        EXPECT_EQ(real.parent(), &lazy) << what;
        EXPECT_EQ(real.objectName(), QStringLiteral("WebRuk")) << what;
        ASSERT_EQ(real.Requests().size(), 1u) << what;

        lazy.Navigate("http://127.0.0.1/main.pl?edit=1");
        lazy.GoForward();
        lazy.Stop();
        lazy.Paste();
        EXPECT_EQ(made.browsers.size(), 1u) << what;
        const auto& r = real.Requests();
        ASSERT_EQ(r.size(), 5u) << what;
        EXPECT_EQ(r[1].url, "http://127.0.0.1/main.pl?edit=1");
        EXPECT_EQ(r[2].kind, Kind::Forward);
        EXPECT_EQ(r[3].kind, Kind::Stop);
        EXPECT_EQ(r[4].kind, Kind::Paste);
        real.SetForwardResult(false);
        EXPECT_FALSE(lazy.GoForward());
    }
}

// "Без звука" set before a hidden browser is made still holds for it, and later changes reach it.
TEST(LazyBrowser, MuteSetBeforeTheFirstRequestHoldsForTheRealBrowser) {
    Made made;
    LazyBrowser lazy(made.Factory());
    lazy.SetAudioMuted(true);
    EXPECT_FALSE(lazy.Made());
    lazy.Navigate("http://127.0.0.1/ch.pl");
    ASSERT_EQ(made.browsers.size(), 1u);
    EXPECT_TRUE(made.browsers[0]->Muted());
    lazy.SetAudioMuted(false);
    EXPECT_FALSE(made.browsers[0]->Muted());
}

// So does a zoom: a stand-in drops no setting.
TEST(LazyBrowser, ZoomSetBeforeTheFirstRequestHoldsForTheRealBrowser) {
    Made made;
    LazyBrowser lazy(made.Factory());
    lazy.SetZoomFactor(1.5);
    lazy.Navigate("http://127.0.0.1/ch.pl");
    ASSERT_EQ(made.browsers.size(), 1u);
    EXPECT_DOUBLE_EQ(made.browsers[0]->Zoom(), 1.5);
    lazy.SetZoomFactor(0.75);
    EXPECT_DOUBLE_EQ(made.browsers[0]->Zoom(), 0.75);
}

TEST(LazyBrowser, TheRealBrowsersDocumentAndSignalsReachTheStandIn) {
    Made made;
    LazyBrowser lazy(made.Factory());
    std::vector<std::string> seen;
    QObject::connect(&lazy, &Browser::BeforeNavigate,
                     [&](const std::string& url) { seen.push_back("before " + url); });
    QObject::connect(&lazy, &Browser::NavigateComplete,
                     [&](const std::string& url) { seen.push_back("navigated " + url); });
    QObject::connect(&lazy, &Browser::DocumentComplete,
                     [&] { seen.push_back("complete " + lazy.DocumentMarkup().substr(0, 6)); });
    QObject::connect(&lazy, &Browser::StatusTextChanged,
                     [&](const std::string& text) { seen.push_back("status " + text); });
    QObject::connect(&lazy, &Browser::NewWindow, [&](NewWindowRequest& request) {
        seen.push_back("window " + request.url);
        request.cancel = true;
    });
    QObject::connect(&lazy, &Browser::AnswerTimedOut,
                     [&](const std::string& url) { seen.push_back("no answer " + url); });
    QObject::connect(&lazy, &Browser::LoadFailed,
                     [&](const std::string& url, const std::string& reason) {
                         seen.push_back("failed " + url + " " + reason);
                     });
    lazy.SetAnswerTimeout(3000, "none");
    lazy.SetFailurePage("failed");

    lazy.Navigate("http://127.0.0.1/main.pl");
    FakeBrowser& real = *made.browsers.at(0);
    EXPECT_EQ(real.AnswerTimeoutMs(), 3000);  // set before the browser existed
    EXPECT_EQ(real.NoAnswerTitle(), "none");
    EXPECT_EQ(real.FailureTitle(), "failed");
    real.SetLocation("http://127.0.0.1/main.pl", "inventory");
    real.CompleteDocument("<html><body>x</body></html>");
    emit real.StatusTextChanged("link");
    NewWindowRequest request{"http://127.0.0.1/popup.pl"};
    emit real.NewWindow(request);
    emit real.AnswerTimedOut("http://127.0.0.1/enter.pl");
    emit real.LoadFailed("http://127.0.0.1:9/", "refused");

    EXPECT_TRUE(request.cancel);  // the handler's answer reached the real browser
    EXPECT_EQ(lazy.LocationUrl(), "http://127.0.0.1/main.pl");
    EXPECT_EQ(lazy.LocationName(), "inventory");
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "before http://127.0.0.1/main.pl", "navigated http://127.0.0.1/main.pl",
                  "complete <HTML>", "status link", "window http://127.0.0.1/popup.pl",
                  "no answer http://127.0.0.1/enter.pl", "failed http://127.0.0.1:9/ refused"}));
}

}  // namespace
