// The hidden browsers made on first use: nothing is built before a request, the first request
// builds the real browser once and reaches it, and its signals reach the features connected to
// the stand-in.
#include "browser/LazyBrowser.h"
#include "support/FakeBrowser.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

// What crosses the browser interface is game text: a UTF-8 std::string or literal handed to it,
// or a handler that takes its text as a std::string, does not compile.
using Text = cp1251::Text;
using RequestDone = std::function<void(const RequestReport&)>;
// A negative check also holds when a member merely has another parameter list. Where a positive
// check stands beside it, that one pins the list, so the false result can come only from the
// argument that was exchanged.
static_assert(std::is_invocable_v<decltype(&Browser::Navigate), Browser&, Text>);
static_assert(!std::is_invocable_v<decltype(&Browser::Navigate), Browser&, std::string>);
static_assert(!std::is_invocable_v<decltype(&Browser::Navigate), Browser&, const char*>);
static_assert(std::is_invocable_v<decltype(&Browser::NavigateFrame), Browser&, Text, Text>);
static_assert(!std::is_invocable_v<decltype(&Browser::NavigateFrame), Browser&, const char*, Text>);
static_assert(!std::is_invocable_v<decltype(&Browser::NavigateFrame), Browser&, Text, std::string>);
static_assert(std::is_invocable_v<decltype(&Browser::Post), Browser&, Text, Text, Text>);
// Each negative check exchanges a single argument, here the first and in the next one the last, so
// every position is tested by itself.
static_assert(!std::is_invocable_v<decltype(&Browser::Post), Browser&, std::string, Text, Text>);
static_assert(!std::is_invocable_v<decltype(&Browser::Post), Browser&, Text, Text, std::string>);
static_assert(!std::is_invocable_v<decltype(&Browser::NavigateReporting), Browser&, std::string,
                                   RequestDone>);
static_assert(!std::is_invocable_v<decltype(&Browser::PostReporting), Browser&, Text, const char*,
                                   Text, RequestDone>);
static_assert(!std::is_invocable_v<decltype(&Browser::WriteDocument), Browser&, std::string>);
static_assert(
    !std::is_invocable_v<decltype(&Browser::SetAnswerTimeout), Browser&, int, const char*>);
static_assert(!std::is_invocable_v<decltype(&Browser::SetFailurePage), Browser&, std::string>);
// The results are checked in the other direction: text read from a browser must not turn into a
// std::string by itself, so a caller has to ask for bytes() and thereby say which encoding it
// holds.
static_assert(
    !std::is_convertible_v<decltype(std::declval<const Browser&>().LocationUrl()), std::string>);
static_assert(
    !std::is_convertible_v<decltype(std::declval<const Browser&>().LocationName()), std::string>);
static_assert(
    !std::is_convertible_v<decltype(std::declval<const Browser&>().DocumentMarkup()), std::string>);
static_assert(std::is_same_v<decltype(NewWindowRequest::url), Text>);
static_assert(std::is_same_v<decltype(RequestReport::reason), Text>);
static_assert(!std::is_assignable_v<Text&, std::string>);
// This excludes both a conversion operator and a std::string base class, either of which would let
// game text pass as a UTF-8 string reference without a cast.
static_assert(!std::is_convertible_v<const Text&, const std::string&>);
// The signals carry game text, so a handler of `const std::string&` cannot take them.
using OneText = void (Browser::*)(const Text&);
// The exact member type is compared because a mere call check would accept a signal whose
// parameter is only convertible from Text. The comparison also fixes the number of arguments.
static_assert(std::is_same_v<decltype(&Browser::BeforeNavigate), OneText>);
static_assert(std::is_same_v<decltype(&Browser::NavigateComplete), OneText>);
static_assert(std::is_same_v<decltype(&Browser::StatusTextChanged), OneText>);
static_assert(std::is_same_v<decltype(&Browser::LocalLinkClicked), OneText>);
static_assert(std::is_same_v<decltype(&Browser::AnswerTimedOut), OneText>);
static_assert(
    std::is_same_v<decltype(&Browser::LoadFailed), void (Browser::*)(const Text&, const Text&)>);
static_assert(std::is_same_v<decltype(&Browser::FrameDocumentComplete),
                             void (Browser::*)(const Text&, const Text&)>);
static_assert(
    !std::is_invocable_v<decltype(&Browser::ReportFrameDocuments), Browser&, std::string>);
// A plain function pointer stands for a handler here. Since it cannot be called with a Text, a
// connection from one of the signals above to such a handler is refused at compile time.
static_assert(!std::is_invocable_v<void (*)(const std::string&), const Text&>);

namespace {

// Keeps a list of what the factory built, so a test can count the browsers and drive them. The
// pointers do not own anything: each fake belongs to the parent it is given. The lambda holds
// `this`, so a Made must stay in place and outlive the LazyBrowser using it; the tests therefore
// declare it first.
struct Made {
    std::vector<FakeBrowser*> browsers;
    LazyBrowser::Factory Factory() {
        return [this](QObject* parent) -> Browser* {
            browsers.push_back(new FakeBrowser(parent));
            return browsers.back();
        };
    }
};

// A fake with a view of its own, as the engine browser has.
struct ViewedFake : FakeBrowser {
    using FakeBrowser::FakeBrowser;
    // The view has two possible owners, this fake and the widget it gets placed into. The QPointer
    // becomes null if the widget goes first, and deleting null does nothing, so the view is
    // destroyed once in either order.
    ~ViewedFake() override { delete view; }
    QWidget* View() override { return view; }
    QPointer<QWidget> view = new QWidget();
};

TEST(LazyBrowser, QueriesBeforeTheFirstRequestBuildNothing) {
    Made made;
    LazyBrowser lazy(made.Factory());
    EXPECT_EQ(lazy.LocationUrl(), ""_gt);
    EXPECT_EQ(lazy.LocationName(), ""_gt);
    EXPECT_EQ(lazy.DocumentMarkup(), ""_gt);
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
        {"navigate", [](Browser& b) { b.Navigate("http://127.0.0.1/ch.pl"_gt); }},
        {"frame", [](Browser& b) { b.NavigateFrame("main"_gt, "main.pl"_gt); }},
        {"post", [](Browser& b) { b.Post("http://127.0.0.1/enter.pl"_gt, ""_gt, "a=1"_gt); }},
        {"write", [](Browser& b) { b.WriteDocument("<p>x</p>"_gt); }},
    };
    for (const auto& [what, first] : firsts) {
        Made made;
        LazyBrowser lazy(made.Factory());
        lazy.setObjectName(QStringLiteral("WebRuk"));
        first(lazy);
        // An ASSERT is needed because the next line takes element 0, which does not exist if
        // nothing was built.
        ASSERT_EQ(made.browsers.size(), 1u) << what;
        FakeBrowser& real = *made.browsers[0];
        EXPECT_EQ(real.parent(), &lazy) << what;
        EXPECT_EQ(real.objectName(), QStringLiteral("WebRuk")) << what;
        // The request that caused the build has to arrive too, and exactly once: neither swallowed
        // by the build nor repeated after it.
        ASSERT_EQ(real.Requests().size(), 1u) << what;

        lazy.Navigate("http://127.0.0.1/main.pl?edit=1"_gt);
        lazy.GoForward();
        lazy.Stop();
        lazy.Paste();
        EXPECT_EQ(made.browsers.size(), 1u) << what;
        const auto& r = real.Requests();
        // One first request plus Navigate, GoForward, Stop and Paste make five, so the later calls
        // sit at indexes 1 to 4 in call order. No second browser may appear for them.
        ASSERT_EQ(r.size(), 5u) << what;
        EXPECT_EQ(r[1].url, "http://127.0.0.1/main.pl?edit=1");
        EXPECT_EQ(r[2].kind, Kind::Forward);
        EXPECT_EQ(r[3].kind, Kind::Stop);
        EXPECT_EQ(r[4].kind, Kind::Paste);
        // The fake's answer is set to show that GoForward returns what the real browser says once
        // there is one.
        real.SetForwardResult(false);
        EXPECT_FALSE(lazy.GoForward());
    }
}

// "Без звука" set before a hidden browser is made still holds for it, and later changes reach it.
TEST(LazyBrowser, MuteSetBeforeTheFirstRequestHoldsForTheRealBrowser) {
    Made made;
    LazyBrowser lazy(made.Factory());
    // Muting is a setting and not a request: it must be remembered without building anything and
    // applied when the first Navigate makes the browser.
    lazy.SetAudioMuted(true);
    EXPECT_FALSE(lazy.Made());
    lazy.Navigate("http://127.0.0.1/ch.pl"_gt);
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
    lazy.Navigate("http://127.0.0.1/ch.pl"_gt);
    ASSERT_EQ(made.browsers.size(), 1u);
    EXPECT_DOUBLE_EQ(made.browsers[0]->Zoom(), 1.5);
    // The first value had to be stored until the build. This one is set with the browser present
    // and must reach it at once, without waiting for another request.
    lazy.SetZoomFactor(0.75);
    EXPECT_DOUBLE_EQ(made.browsers[0]->Zoom(), 0.75);
}

TEST(LazyBrowser, TheRealBrowsersDocumentAndSignalsReachTheStandIn) {
    Made made;
    LazyBrowser lazy(made.Factory());
    // All handlers write into one list, so the comparison at the end checks the order and the
    // number of signals as well as their texts.
    std::vector<std::string> seen;
    QObject::connect(&lazy, &Browser::BeforeNavigate,
                     [&](const cp1251::Text& url) { seen.push_back("before " + url.bytes()); });
    QObject::connect(&lazy, &Browser::NavigateComplete,
                     [&](const cp1251::Text& url) { seen.push_back("navigated " + url.bytes()); });
    QObject::connect(&lazy, &Browser::DocumentComplete, [&] {
        seen.push_back("complete " + lazy.DocumentMarkup().bytes().substr(0, 6));
    });
    QObject::connect(&lazy, &Browser::StatusTextChanged,
                     [&](const cp1251::Text& text) { seen.push_back("status " + text.bytes()); });
    QObject::connect(&lazy, &Browser::NewWindow, [&](NewWindowRequest& request) {
        seen.push_back("window " + request.url.bytes());
        request.cancel = true;
    });
    QObject::connect(&lazy, &Browser::AnswerTimedOut,
                     [&](const cp1251::Text& url) { seen.push_back("no answer " + url.bytes()); });
    QObject::connect(&lazy, &Browser::LoadFailed,
                     [&](const cp1251::Text& url, const cp1251::Text& reason) {
                         seen.push_back("failed " + url.bytes() + " " + reason.bytes());
                     });
    // Both settings arrive before there is a browser to take them. The Navigate below builds it,
    // and the fake is then asked for the values.
    lazy.SetAnswerTimeout(3000, "none"_gt);
    lazy.SetFailurePage("failed"_gt);

    lazy.Navigate("http://127.0.0.1/main.pl"_gt);
    FakeBrowser& real = *made.browsers.at(0);
    EXPECT_EQ(real.AnswerTimeoutMs(), 3000);  // set before the browser existed
    EXPECT_EQ(real.NoAnswerTitle(), "none");
    EXPECT_EQ(real.FailureTitle(), "failed");
    // Navigating, setting the location and completing the document account for the first three
    // entries of the list. The signals emitted by hand after that give the other four.
    real.SetLocation("http://127.0.0.1/main.pl", "inventory");
    real.CompleteDocument("<html><body>x</body></html>");
    emit real.StatusTextChanged("link"_gt);
    NewWindowRequest request{"http://127.0.0.1/popup.pl"_gt};
    emit real.NewWindow(request);
    emit real.AnswerTimedOut("http://127.0.0.1/enter.pl"_gt);
    emit real.LoadFailed("http://127.0.0.1:9/"_gt, "refused"_gt);

    EXPECT_TRUE(request.cancel);  // the handler's answer reached the real browser
    EXPECT_EQ(lazy.LocationUrl(), "http://127.0.0.1/main.pl"_gt);
    EXPECT_EQ(lazy.LocationName(), "inventory"_gt);
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "before http://127.0.0.1/main.pl", "navigated http://127.0.0.1/main.pl",
                  "complete <HTML>", "status link", "window http://127.0.0.1/popup.pl",
                  "no answer http://127.0.0.1/enter.pl", "failed http://127.0.0.1:9/ refused"}));
}

// A shown browser's frame is laid out and focused before the engine exists; the real view goes
// into it with the focus, and a frame report asked for before reaches the real browser.
TEST(LazyBrowser, AShownBrowsersFrameTakesTheRealViewAndPassesTheFocusOn) {
    // The browsers are listed under their own type, because the test needs the view member that
    // the Browser interface does not offer.
    std::vector<ViewedFake*> made;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QWidget(&window);
    // A second widget that accepts focus gives the focus somewhere else to go, so losing it while
    // the real view is put in place would show.
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(other);
    LazyBrowser lazy(
        [&](QObject* parent) -> Browser* {
            made.push_back(new ViewedFake(parent));
            return made.back();
        },
        nullptr, 0, LazyBrowser::Visibility::Shown);
    // For a shown browser View() gives a frame at once, unlike the null of a hidden one. Callers
    // put this pointer into their layout, so it must stay the same before and after the real
    // browser is made.
    QWidget* frame = lazy.View();
    ASSERT_NE(frame, nullptr);
    layout->addWidget(frame);
    window.show();
    frame->setFocus();
    // focusWidget() of a window names the child that last took the focus, even if the window
    // itself is not active, so the check does not depend on the desktop.
    ASSERT_EQ(window.focusWidget(), frame);
    // Asking for frame reports builds nothing. The name is held back until the first request and
    // then handed over.
    lazy.ReportFrameDocuments("chat"_gt);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(lazy.View(), frame);

    std::vector<std::string> reported;
    QObject::connect(
        &lazy, &Browser::FrameDocumentComplete,
        [&](const cp1251::Text& name, const cp1251::Text&) { reported.push_back(name.bytes()); });
    lazy.Navigate("http://127.0.0.1/index.pl"_gt);
    ASSERT_EQ(made.size(), 1u);
    QWidget* view = made[0]->view;
    EXPECT_EQ(view->parentWidget(), frame);
    // Qt leaves a child hidden when it is added to a parent already on screen, so the view has to
    // be shown explicitly after it moves into the frame.
    EXPECT_TRUE(view->isVisible());
    // With the view as focus proxy, a later setFocus() on the frame lands in the view, so callers
    // can go on using the frame. The focus the frame already had must move as well.
    EXPECT_EQ(frame->focusProxy(), view);
    EXPECT_EQ(lazy.View(), frame);
    EXPECT_EQ(window.focusWidget(), view);
    EXPECT_EQ(made[0]->ReportedFrames(), (std::vector<std::string>{"chat"}));
    made[0]->CompleteFrame("chat", "<html><body>x</body></html>");
    EXPECT_EQ(reported, (std::vector<std::string>{"chat"}));

    // A frame report asked for afterwards goes straight on.
    lazy.ReportFrameDocuments("online"_gt);
    // The new name is added to the earlier one, and "chat" is not sent a second time.
    EXPECT_EQ(made[0]->ReportedFrames(), (std::vector<std::string>{"chat", "online"}));
}

}  // namespace
