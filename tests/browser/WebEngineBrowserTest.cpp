// The engine adapter against the game emulator, under a real X display.
#include "browser/WebEngineBrowser.h"

#include "common/Cp1251.h"
#include "support/GameSim.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::string_literals;

namespace {

// The engine's flags must be in place before the test main makes the QApplication.
const bool s_engineReady = [] {
    // Dynamic initialisation of a namespace-scope constant is what gets this call in ahead of
    // main. The lambda returns true merely to give the constant a value, which SetUp then asserts.
    PrepareEngineEnvironment();
    return true;
}();

// A value that is not a string, null included, reads as empty instead of making get throw.
// HeldImages relies on that: a request without a fault gives "" and is not counted.
std::string Utf8(const nlohmann::json& j) {
    return j.is_string() ? j.get<std::string>() : "";
}

// GoogleTest builds a new fixture object for each test, so the emulator, the profile folder and
// the browsers are not carried from one test to the next. Within a test the browsers share one
// profile, and with it the cache and cookies.
class WebEngineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_engineReady);
        ASSERT_TRUE(m_dir.isValid());
        // The profile's files live in a subfolder of the temporary folder, so that folder has to
        // be valid first. The pointer is owned by the fixture and deleted in TearDown.
        m_profile = MakeBrowserProfile(m_dir.path() + "/profile");
    }
    void TearDown() override {
        m_browsers.clear();  // pages go before their profile
        // GoogleTest calls TearDown even after a fatal failure in SetUp; the pointer is then still
        // null and the delete does nothing. The folder goes last, once the profile that keeps its
        // files there is gone.
        delete m_profile;
        EXPECT_TRUE(RemoveProfileFolder(m_dir));
    }

    WebEngineBrowser& NewBrowser() {
        // Holding the browsers by unique_ptr keeps earlier references valid when the vector grows,
        // as in tests that use two browsers at once. A browser lives until TearDown clears the
        // vector.
        m_browsers.push_back(std::make_unique<WebEngineBrowser>(m_profile));
        return *m_browsers.back();
    }

    // Runs `start` and waits for the browser's next DocumentComplete.
    static bool Load(WebEngineBrowser& b, const std::function<void()>& start, int ms = 15000) {
        // The spy has to exist before start() runs, otherwise a completion raised inside it would
        // be missed. The first completion ends the wait whatever page it is for: an error page
        // counts as loaded too, so callers check the address or the markup themselves.
        QSignalSpy done(&b, &Browser::DocumentComplete);
        start();
        return WaitUntil([&] { return done.count() > 0; }, ms);
    }

    // Logs in through enter.pl into the whole browser: the frameset of the capital.
    bool EnterGame(WebEngineBrowser& b) {
        // The empty frame name sends the post to the whole browser. A completed document is not
        // enough to call the login good, since a refusal would complete as well, so the final
        // address must also contain index.pl.
        return Load(b,
                    [&] {
                        b.Post(cp1251::Text::FromBytes(m_sim.BaseUrl() + "enter.pl"), ""_gt,
                               "login=demo&psw=demo"_gt);
                    }) &&
               b.LocationUrl().bytes().find("index.pl") != std::string::npos;
    }

    std::vector<nlohmann::json> Requests(const std::string& script) const {
        return m_sim.RequestsTo("/capitalcity/" + script);
    }

    // Image requests of the capital that a fault holds back.
    [[nodiscard]] int HeldImages() const {
        int n = 0;
        // The comparison and the && bind tighter than +=, so each request adds 0 or 1. rfind with
        // position 0 matches at the very start only, which makes it a prefix test:
        // /capitalcity/i/x.gif with a fault set counts, the same path without a fault does not.
        for (const auto& r : m_sim.Requests())
            n += Utf8(r["normPath"]).rfind("/capitalcity/i/", 0) == 0 && !Utf8(r["fault"]).empty();
        return n;
    }

    // Evaluates `script` in the page's own world and returns the result as text.
    static QString Eval(WebEngineBrowser& b, const QString& script) {
        // runJavaScript hands its result to a callback later, so the wait turns it into a plain
        // return value, empty if nothing came within 10 s. The value goes through QVariant to
        // text, so a script yielding the number 1 compares equal to "1".
        QString out;
        bool done = false;
        b.Page()->runJavaScript(script, [&](const QVariant& v) {
            out = v.toString();
            done = true;
        });
        WaitUntil([&] { return done; }, 10000);
        return out;
    }

    GameSim m_sim;
    QTemporaryDir m_dir;
    QWebEngineProfile* m_profile = nullptr;
    std::vector<std::unique_ptr<WebEngineBrowser>> m_browsers;
};

TEST_F(WebEngineBrowserTest, TopPostSendsTheExactBodyAndReportsTheLoad) {
    WebEngineBrowser& b = NewBrowser();
    // Both spies are in place before the login, because the first BeforeNavigate must be for the
    // posted address itself. The login then moves on to index.pl, which is why the test compares
    // the first of one signal and the last of the other.
    QSignalSpy before(&b, &Browser::BeforeNavigate);
    QSignalSpy navigated(&b, &Browser::NavigateComplete);
    ASSERT_TRUE(EnterGame(b));
    const auto enter = Requests("enter.pl");
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(Utf8(enter[0]["method"]), "POST");
    EXPECT_EQ(Utf8(enter[0]["body"]), "login=demo&psw=demo");
    EXPECT_EQ(Utf8(enter[0]["contentType"]), "application/x-www-form-urlencoded");
    ASSERT_GE(before.count(), 1);
    EXPECT_EQ(before.first().at(0).value<cp1251::Text>().bytes(), m_sim.BaseUrl() + "enter.pl");
    ASSERT_GE(navigated.count(), 1);
    EXPECT_EQ(navigated.last().at(0).value<cp1251::Text>(), b.LocationUrl());
    // Comparing rfind(text, 0) with 0 is a prefix test, so whatever follows the club's name in the
    // title does not matter.
    EXPECT_EQ(b.LocationName().bytes().rfind("Бойцовский клуб"_w, 0), 0u);
    // The frameset document, frames not included.
    EXPECT_EQ(b.DocumentMarkup().bytes().rfind("<HTML>", 0), 0u);
    // The expected form has upper-case tag names and no quotes around a simple attribute value,
    // whatever the server sent.
    EXPECT_NE(b.DocumentMarkup().bytes().find("<FRAME name=main"), std::string::npos);
    // Nothing has been gone back from, so there is no later history entry to go to.
    EXPECT_FALSE(b.GoForward());
}

TEST_F(WebEngineBrowserTest, DocumentMarkupIsTheLegacyFormOfThePage) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    ASSERT_TRUE(Load(
        b, [&] { b.Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "main.pl?edit=1&77")); }));
    const std::string page = b.DocumentMarkup().bytes();
    // The markers cover separate traits of the legacy form: kept comments, upper-case tags,
    // Cyrillic as Windows-1251 bytes, unquoted values beside a quoted address, and an ampersand
    // inside an address written as &amp;. The two checks after the loop add that no lower-case
    // html tag is left and that lines end in CR LF.
    for (const std::string& m :
         {"<!--Рюкзак-->"_w, "Рюкзак (масса:"_w, "</B>"_w, "надеть"_w, "</FONT><BR>"_w, "amp;n="_w,
          "<A href=\"/encicl/object/"_w, "_blank>"_w, "</A>"_w, "</TBODY></TABLE>"_w})
        EXPECT_NE(page.find(m), std::string::npos) << cp1251::ToUtf8(m);
    EXPECT_EQ(page.find("<html"), std::string::npos);
    EXPECT_NE(page.find("\r\n"), std::string::npos);

    // A Windows-1251 address reaches the server as those bytes and reads back the same.
    const std::string inf = m_sim.BaseUrl() + "inf.pl?login=Лучник"_w;
    ASSERT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(inf)); }));
    const auto reqs = Requests("inf.pl");
    ASSERT_FALSE(reqs.empty());
    // One escape per letter proves the Windows-1251 form: Л is CB, у F3, ч F7, н ED, и E8, к EA.
    // In UTF-8 each of these letters would take two escapes.
    EXPECT_EQ(Utf8(reqs.back()["query"]), "login=%CB%F3%F7%ED%E8%EA");
    // LocationUrl undoes the escapes, so what was passed to Navigate can be compared with it byte
    // for byte.
    EXPECT_EQ(b.LocationUrl().bytes(), inf);
    EXPECT_NE(b.DocumentMarkup().bytes().find("<TITLE>Информация о Лучник</TITLE>"_w),
              std::string::npos);
    EXPECT_EQ(b.LocationName(), "Информация о Лучник"_gt);
}

TEST_F(WebEngineBrowserTest, FrameRequestsReachTheServerInOrder) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    // Entering the game already made the frames load main.pl and ch.pl. Clearing the log here
    // leaves the four requests below as the ones counted.
    m_sim.Reset();
    b.NavigateFrame("main"_gt, "main.pl?edit=1&101"_gt);
    b.NavigateFrame("main"_gt, "main.pl?edit=1&102"_gt);
    b.NavigateFrame("online"_gt, "ch.pl?online=1&n=&103"_gt);
    b.NavigateFrame("main"_gt, "main.pl?edit=1&104"_gt);
    ASSERT_TRUE(WaitUntil(
        [&] { return Requests("main.pl").size() >= 3 && !Requests("ch.pl").empty(); }, 20000));
    std::vector<std::string> mainQueries;
    for (const auto& r : Requests("main.pl"))
        mainQueries.push_back(Utf8(r["query"]));
    // Two requests in a row for the same frame must both reach the server. If the second simply
    // replaced the first, 101 would be missing from this list.
    EXPECT_EQ(mainQueries, (std::vector<std::string>{"edit=1&101", "edit=1&102", "edit=1&104"}));
    const auto online = Requests("ch.pl");
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(Utf8(online[0]["query"]), "online=1&n=&103");
    // Across frames too: the list refresh comes after the move before it, and before the next.
    const auto arrival = [](const nlohmann::json& r) { return r["n"].get<long>(); };
    const auto mains = Requests("main.pl");
    // The requests were queued as 101, 102, 103, 104. The list's 103 therefore has to arrive
    // between mains[1], which is 102, and mains[2], which is 104.
    EXPECT_LT(arrival(mains[1]), arrival(online[0]));
    EXPECT_LT(arrival(online[0]), arrival(mains[2]));
    // The frame shows the last request, resolved against its own document.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Polled, because a request reaching the server does not mean that the frame already
            // shows its answer.
            return Eval(b, "frames['main'].location.href") ==
                   QString::fromStdString(m_sim.BaseUrl() + "main.pl?edit=1&104");
        },
        10000));
    // Frame loads are not the top document's.
    EXPECT_NE(b.LocationUrl().bytes().find("index.pl"), std::string::npos);
}

// A frame whose answer never comes holds the queue only until the time-out.
TEST_F(WebEngineBrowserTest, AStalledFrameDoesNotHoldTheQueue) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    m_sim.Reset();
    // The answer is held for 30 s while the test waits at most 15 s for ch.pl, so ch.pl can arrive
    // in time only if the queue gives up on the frame before it.
    m_sim.Fault("/capitalcity/main.pl", 30000);
    b.NavigateFrame("main"_gt, "main.pl?edit=1&201"_gt);
    b.NavigateFrame("online"_gt, "ch.pl?online=1&n=&202"_gt);
    // The clock starts after both requests are queued, so it can only understate the wait, and the
    // lower bound of 3000 ms stays a strict one.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitUntil([&] { return !Requests("ch.pl").empty(); }, 15000));
    EXPECT_GE(clock.elapsed(), 3000);  // it did wait for the frame before it
    // Giving up on the frame must not mean asking again: main.pl was requested once.
    EXPECT_EQ(Requests("main.pl").size(), 1u);
    m_sim.ClearFaults();
    b.Stop();
}

TEST_F(WebEngineBrowserTest, FramePostCarriesWindows1251Values) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    m_sim.Reset();
    // The body mixes raw Cyrillic with text that is already form-encoded: %26, a plus for a blank,
    // and %C8. The adapter has to escape the first and leave the others alone.
    b.Post(cp1251::Text::FromBytes(m_sim.BaseUrl() + "main.pl"), "main"_gt,
           "edit=1&top=Вернуться&t=a%26b+c&w=%C8"_gt);
    ASSERT_TRUE(WaitUntil([&] { return !Requests("main.pl").empty(); }, 15000));
    const auto r = Requests("main.pl").front();
    EXPECT_EQ(Utf8(r["method"]), "POST");
    // Вернуться becomes C2 E5 F0 ED F3 F2 FC F1 FF, one escape per letter. The escapes already
    // present stay as they were; encoding them a second time would have turned %26 into %2526.
    EXPECT_EQ(Utf8(r["body"]), "edit=1&top=%C2%E5%F0%ED%F3%F2%FC%F1%FF&t=a%26b+c&w=%C8");
    // A prefix test, so a parameter after the media type, such as a charset, is allowed.
    EXPECT_EQ(Utf8(r["contentType"]).rfind("application/x-www-form-urlencoded", 0), 0u);
    const auto& params = r["params"];
    ASSERT_EQ(params.size(), 4u);
    // The emulator's decoded pairs show what the game would read: %26 is an ampersand inside the
    // value and not a separator, so there are four parameters and not five, and %C8 is И.
    EXPECT_EQ(Utf8(params[1][1]), "Вернуться");
    EXPECT_EQ(Utf8(params[2][1]), "a&b c");
    EXPECT_EQ(Utf8(params[3][1]), "И");
    EXPECT_NE(b.LocationUrl().bytes().find("index.pl"), std::string::npos);
}

TEST_F(WebEngineBrowserTest, NewWindowGoesWhereTheHandlerSays) {
    WebEngineBrowser& main = NewBrowser();
    WebEngineBrowser& w2 = NewBrowser();
    ASSERT_TRUE(EnterGame(main));
    // The handler captures this variable by reference, so one connection serves all three cases;
    // changing the value between them changes the next answer.
    enum class Answer { HandOver, Cancel, Engine } answer = Answer::HandOver;
    std::string asked;
    QObject::connect(&main, &Browser::NewWindow, [&](NewWindowRequest& req) {
        asked = req.url.bytes();
        if (answer == Answer::HandOver)
            req.openIn = &w2;
        if (answer == Answer::Cancel)
            req.cancel = true;
    });
    // The closing 1 makes the script's result a plain number instead of a window object. The
    // placeholder gives each attempt its own address, so the three can be told apart.
    const QString open = QStringLiteral("window.open('inf.pl?login=demo&%1', '_blank'); 1");

    // Load watches w2 although the script runs in main, because the handler hands the new window
    // to w2 and the document completes there.
    ASSERT_TRUE(Load(w2, [&] { Eval(main, open.arg(1)); }));
    EXPECT_EQ(asked, m_sim.BaseUrl() + "inf.pl?login=demo&1");
    EXPECT_EQ(w2.LocationUrl().bytes(), m_sim.BaseUrl() + "inf.pl?login=demo&1");
    EXPECT_NE(w2.DocumentMarkup().bytes().find("<TITLE>Информация о demo"_w), std::string::npos);

    const auto windowsBefore = QApplication::topLevelWidgets().size();
    answer = Answer::Cancel;
    asked.clear();
    Eval(main, open.arg(2));
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }, 10000));
    // A predicate that is never true makes WaitUntil a plain pause with the event loop running. A
    // window or request that must not appear can only be ruled out after giving it time to do so.
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_TRUE(Requests("inf.pl").size() == 1u);

    // With neither openIn nor cancel set the choice is left to the engine, which opens a view of
    // its own: one more top-level widget and the second inf.pl request, the cancelled one having
    // sent none.
    answer = Answer::Engine;
    Eval(main, open.arg(3));
    EXPECT_TRUE(WaitUntil([&] { return Requests("inf.pl").size() == 2u; }, 10000));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore + 1);
    // The engine's own window is not in m_browsers, so TearDown would not close it. It is found as
    // the web view that belongs to neither of the test's two browsers.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QWebEngineView*>(w) && w != main.View() && w != w2.View())
            w->close();
}

TEST_F(WebEngineBrowserTest, WriteDocumentReplacesALargePageInPlaceWithoutACompleteEvent) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    const std::string url = m_sim.BaseUrl() + "inf.pl?login=demo";
    ASSERT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(url)); }));

    std::string html = "<HTML><HEAD><TITLE>Информация о demo</TITLE></HEAD><BODY>"_w;
    // Each pass adds 41 bytes with one P element and one line feed, so counting line feeds in the
    // source gives the number of paragraphs to expect. The quotes, the backslash and the &amp; are
    // there because careless quoting on the way into the page would change or break them.
    while (html.size() < 3'000'000)
        html += "<P>Строка текста &amp; \"кавычки\" \\ </P>\r\n"_w;
    html += "<DIV id=last>Конец</DIV></BODY></HTML>"_w;
    QSignalSpy complete(&b, &Browser::DocumentComplete);
    b.WriteDocument(cp1251::Text::FromBytes(html));
    // The marked element is the last in the markup, so finding it means the whole text got
    // through. While it is missing, the empty object yields undefined instead of a script error,
    // and the polling goes on.
    ASSERT_TRUE(WaitUntil(
        [&] { return Eval(b, "(document.getElementById('last') || {}).textContent") == "Конец"; },
        20000));
    // The parser turns CR LF into LF, so a 41-byte line comes back as 40 characters and the body
    // as roughly 2.9 million. The bound is loose enough for that and still catches a cut-off
    // document.
    EXPECT_GT(Eval(b, "String(document.body.innerHTML.length)").toLongLong(), 2'500'000);
    EXPECT_EQ(Eval(b, "String(document.querySelectorAll('p').length)").toLongLong(),
              qlonglong(std::count(html.begin(), html.end(), '\n')));
    EXPECT_EQ(b.LocationUrl().bytes(), url);
    EXPECT_NE(b.DocumentMarkup().bytes().find("<DIV id=last>Конец</DIV>"_w), std::string::npos);
    // Two quiet seconds, so that a late DocumentComplete caused by the writing would still be
    // counted.
    WaitUntil([] { return false; }, 2000);
    EXPECT_EQ(complete.count(), 0);

    // The next real load is reported again.
    ASSERT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(url + "&2")); }));
    // The written text must not outlive its page: after a real load the markup is read from the
    // new document.
    EXPECT_EQ(b.DocumentMarkup().bytes().find("<DIV id=last>"), std::string::npos);
}

// Error answers and unreachable servers complete like any page (the readers find no markers).
TEST_F(WebEngineBrowserTest, ErrorPagesCompleteToo) {
    WebEngineBrowser& b = NewBrowser();
    QSignalSpy navigated(&b, &Browser::NavigateComplete);
    ASSERT_TRUE(
        Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(m_sim.Origin() + "/nowhere.pl")); }));
    EXPECT_EQ(b.LocationUrl().bytes(), m_sim.Origin() + "/nowhere.pl");
    // The tag is matched without its closing bracket, so attributes on it are allowed.
    EXPECT_EQ(b.DocumentMarkup().bytes().rfind("<HTML", 0), 0u);
    ASSERT_TRUE(Load(b, [&] { b.Navigate("http://127.0.0.1:1/closed.pl"_gt); }));
    // One NavigateComplete for the missing page and one for the refused connection.
    EXPECT_EQ(navigated.count(), 2);
    EXPECT_TRUE(b.Stop());
}

TEST_F(WebEngineBrowserTest, PasteGoesIntoTheFocusedField) {
    WebEngineBrowser& b = NewBrowser();
    b.View()->resize(600, 400);
    b.View()->show();
    ASSERT_TRUE(
        Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl())); }));  // the login form
    // The Cyrillic name, the brackets and the trailing blank must all survive, since the field's
    // value is compared whole at the end.
    QApplication::clipboard()->setText(QString::fromUtf8("private [Тёмный Рыцарь] "));
    // Paste names no field and goes wherever the focus is, so the script confirms that the login
    // field really holds it first.
    ASSERT_EQ(Eval(b,
                   "var i = document.querySelector('input[name=login]'); i.focus(); "
                   "document.activeElement === i ? 'yes' : 'no'"),
              "yes");
    b.Paste();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Eval(b, "document.querySelector('input[name=login]').value") ==
                   QString::fromUtf8("private [Тёмный Рыцарь] ");
        },
        10000));
}

TEST_F(WebEngineBrowserTest, StatusTextFollowsTheHoveredLink) {
    WebEngineBrowser& b = NewBrowser();
    b.View()->resize(600, 400);
    b.View()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.View()));
    ASSERT_TRUE(Load(
        b, [&] { b.Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "inf.pl?login=demo")); }));
    // Without a margin the link covers the area from 0,0 to 300,100, so the pointer positions used
    // below, x from 50 to 69 at y 50, all lie on it.
    b.WriteDocument(
        "<html><body style='margin:0'><a id=l href='/inf.pl?login=Гоблин' "
        "style='display:block;width:300px;height:100px'>x</a></body></html>"_gt);
    // WriteDocument raises no DocumentComplete, so the link itself is polled for.
    ASSERT_TRUE(WaitUntil([&] { return Eval(b, "document.getElementById('l') ? 1 : 0") == "1"; }));
    QSignalSpy status(&b, &Browser::StatusTextChanged);
    // QWebEngineView passes input to an inner widget that it exposes as its focus proxy, so the
    // mouse events have to be sent there; the view itself is the fallback.
    QWidget* target = b.View()->focusProxy() ? b.View()->focusProxy() : b.View();
    // Every pass moves one pixel further, because a pointer that stays put need not produce a new
    // hover. The limit is 20 passes of 250 ms, about 5 s.
    for (int i = 0; i < 20 && status.isEmpty(); ++i) {
        QTest::mouseMove(target, QPoint(50 + i, 50));
        WaitUntil([&] { return !status.isEmpty(); }, 250);
    }
    ASSERT_FALSE(status.isEmpty());
    // Matching stops at the equals sign, so the test does not fix how the Cyrillic name after it
    // is written.
    EXPECT_NE(status.last().at(0).value<cp1251::Text>().bytes().find("inf.pl?login="),
              std::string::npos);
}

// Frame documents are asked for past the cache; the page's images are not.
TEST_F(WebEngineBrowserTest, FrameDocumentsBypassTheCache) {
    httplib::Server server;
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> seen;  // path, Cache-Control
    // Handlers run on the server's threads while the test polls the list, hence the lock on both
    // sides.
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.emplace_back(req.path, req.get_header_value("Cache-Control"));
        }
        // Every answer may be cached for an hour. Without that the second request for b.html would
        // reach the server anyway and the test would prove nothing.
        res.set_header("Cache-Control", "max-age=3600");
        if (req.path == "/")
            res.set_content(
                "<html><frameset rows='*,*'><frame name=main src='a.html'>"
                "<frame name=online src='a.html?o'></frameset></html>",
                "text/html");
        else
            res.set_content("<html><body><img src='i.gif'>page</body></html>", "text/html");
    });
    server.set_keep_alive_max_count(1);  // no idle connections to wait for at the end
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);

    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(origin + "/")); }));
    // The same address twice on purpose: a cached copy could answer the second, and the count
    // below would stay at 1.
    b.NavigateFrame("main"_gt, "b.html"_gt);
    b.NavigateFrame("main"_gt, "b.html"_gt);
    const auto count = [&](const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        return std::count_if(seen.begin(), seen.end(),
                             [&](const auto& p) { return p.first == path; });
    };
    // The outcome is kept and not asserted at once, so the server is stopped and its thread joined
    // whichever way the wait ended. After the join no handler is left, and the loop below reads
    // the list without the lock.
    const bool both = WaitUntil([&] { return count("/b.html") == 2; }, 15000);
    server.stop();
    thread.join();
    ASSERT_TRUE(both);
    for (const auto& [path, cacheControl] : seen) {
        if (path == "/b.html") {
            EXPECT_EQ(cacheControl, "no-cache");
        } else if (path == "/i.gif") {
            EXPECT_NE(cacheControl, "no-cache");
        }
    }
}

// With a failure page set: an error status without a page ends in ours with the status, a
// server's own error page stays; "Повторить" after a failed post posts the same body again.
TEST_F(WebEngineBrowserTest, AFailedLoadEndsInOurPageAndRetryAsksAgain) {
    httplib::Server server;
    std::mutex lock;
    int posts = 0;
    std::string posted;
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Get("/own", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html><body>the server's own</body></html>", "text/html");
    });
    server.Post("/enter.pl", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> hold(lock);
        posted = req.body;
        // The counter is raised before the test, so the first post gets 503 with no body and the
        // second the welcome page.
        if (++posts == 1) {
            res.status = 503;
            return;
        }
        res.set_content("<html><body>welcome</body></html>", "text/html");
    });
    server.set_keep_alive_max_count(1);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string title = "Страница игры не открылась"_w;

    WebEngineBrowser& b = NewBrowser();
    b.SetFailurePage(cp1251::Text::FromBytes(title));
    QSignalSpy failed(&b, &Browser::LoadFailed);
    // Our page completes like any other, so Load returns true here too; the failure shows in the
    // LoadFailed count, the title and the status in the text, while the address stays the one
    // asked for.
    EXPECT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(origin + "/empty")); }));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(b.LocationName().bytes(), title);
    EXPECT_EQ(b.LocationUrl().bytes(), origin + "/empty");
    EXPECT_NE(b.DocumentMarkup().bytes().find("500"), std::string::npos);
    EXPECT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(origin + "/own")); }));
    // A 404 that brings its own page is not reported as failed, so the count stays at 1.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_NE(b.DocumentMarkup().bytes().find("the server's own"), std::string::npos);

    EXPECT_TRUE(Load(b, [&] {
        b.Post(cp1251::Text::FromBytes(origin + "/enter.pl"), ""_gt, "login=demo&psw=x"_gt);
    }));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(b.LocationName().bytes(), title);
    // The first link of our page is the one that asks again. A plain reload as a GET would not
    // reach the server's post handler, so the welcome text and the count of two posts below show
    // that the post was repeated.
    EXPECT_TRUE(Load(b, [&] { b.Page()->runJavaScript("document.querySelector('a').click()"); }));
    EXPECT_NE(b.DocumentMarkup().bytes().find("welcome"), std::string::npos);
    EXPECT_EQ(failed.count(), 2);
    server.stop();
    thread.join();
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(posted, "login=demo&psw=x");
}

}  // namespace

namespace {

// Frame requests made while the top document is being replaced (the answer to the top load
// is held back) go into the new frameset after its frames' own first loads, in order; one for
// a frame the new page lacks is dropped.
TEST_F(WebEngineBrowserTest, FrameRequestsDuringATopLoadGoIntoTheNewPage) {
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    struct Case {
        const char* what;
        std::string slowScript;  // its answer comes late
        std::function<void()> start;
        bool frames;  // the new page is the frameset
    };
    const std::string base = m_sim.BaseUrl();
    const Case cases[] = {
        {"login post", "enter.pl",
         [&] {
             b.Post(cp1251::Text::FromBytes(base + "enter.pl"), ""_gt, "login=demo&psw=demo"_gt);
         },
         true},
        {"Navigate", "index.pl", [&] { b.Navigate(cp1251::Text::FromBytes(base + "index.pl")); },
         true},
        {"reload in the page", "index.pl",
         [&] {
             // This reload goes straight to the page and not through the adapter's own calls, so
             // the case waits until loading has begun. Otherwise the frame requests could be made
             // before there is a load to hold them back.
             QSignalSpy started(b.Page(), &QWebEnginePage::loadingChanged);
             b.Page()->triggerAction(QWebEnginePage::Reload);
             WaitUntil([&] { return started.count() > 0; });
         },
         true},
        {"page without frames", "inf.pl",
         [&] { b.Navigate(cp1251::Text::FromBytes(base + "inf.pl?login=demo")); }, false},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++k;
        // The case number makes the queries unique: the first case asks for edit=1&101 and
        // online=1&n=&102, the second for 201 and 202. A late request from one case cannot pass
        // for one of the next.
        const std::string mainQuery = "edit=1&" + std::to_string(k) + "01";
        const std::string onlineQuery = "online=1&n=&" + std::to_string(k) + "02";
        m_sim.Reset();
        // The answer comes 700 ms late, which leaves the frame requests below to be made while the
        // old document is still being replaced.
        m_sim.Fault("/capitalcity/" + c.slowScript, 700);
        QSignalSpy done(&b, &Browser::DocumentComplete);
        c.start();
        b.NavigateFrame("main"_gt, cp1251::Text::FromBytes("main.pl?" + mainQuery));
        b.NavigateFrame("online"_gt, cp1251::Text::FromBytes("ch.pl?" + onlineQuery));
        ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }, 15000));
        m_sim.ClearFaults();
        // Gives the arrival number of the first request with exactly this path and query, or -1 if
        // there is none.
        const auto position = [&](const std::string& path, const std::string& query) {
            for (const auto& r : m_sim.Requests())
                if (Utf8(r["normPath"]) == path && Utf8(r["query"]) == query)
                    return r["n"].get<long>();
            return -1L;
        };
        const std::string mainPl = "/capitalcity/main.pl", chPl = "/capitalcity/ch.pl";
        if (!c.frames) {
            Eval(b, "1");  // the held requests have run in the new page
            WaitUntil([] { return false; }, 500);
            EXPECT_EQ(position(mainPl, mainQuery), -1);
            EXPECT_EQ(position(chPl, onlineQuery), -1);
            continue;
        }
        ASSERT_TRUE(WaitUntil(
            [&] { return position(mainPl, mainQuery) > 0 && position(chPl, onlineQuery) > 0; },
            15000));
        const long top = m_sim.RequestsTo("/capitalcity/" + c.slowScript).front()["n"].get<long>();
        // The required order is the top load, the frame's own first main.pl with an empty query,
        // the held request for main, then the one for online. Sent any earlier, a held request
        // would be overwritten by the frame's own first load.
        EXPECT_LT(top, position(mainPl, ""));
        EXPECT_LT(position(mainPl, ""), position(mainPl, mainQuery));
        EXPECT_LT(position(chPl, "online=1&n=&0"), position(chPl, onlineQuery));
        EXPECT_LT(position(mainPl, mainQuery), position(chPl, onlineQuery));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Eval(b, "frames['main'].location.href") ==
                       QString::fromStdString(base + "main.pl?" + mainQuery);
            },
            10000));
    }
}

// The next queued request goes once the answer before it has come, not after its images:
// three requests with every image of the city 2 s late.
TEST_F(WebEngineBrowserTest, QueuedFrameRequestsDoNotWaitForImages) {
    static constexpr int kImageDelayMs = 2000;
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    // Set after the login, so entering the game is not slowed by it.
    m_sim.Fault("/capitalcity/i/*", kImageDelayMs);
    m_sim.Reset();
    QElapsedTimer clock;
    clock.start();
    b.NavigateFrame("main"_gt, "main.pl?edit=1&301"_gt);  // the inventory, with its items' images
    b.NavigateFrame("main"_gt, "main.pl?edit=1&302"_gt);
    b.NavigateFrame("online"_gt, "ch.pl?online=1&n=&303"_gt);  // the list, with its icons
    ASSERT_TRUE(WaitUntil([&] { return !Requests("ch.pl").empty(); }, 20000));
    const qint64 took = clock.elapsed();
    const auto mains = Requests("main.pl");
    ASSERT_EQ(mains.size(), 2u);
    EXPECT_EQ(Utf8(mains[0]["query"]), "edit=1&301");
    EXPECT_EQ(Utf8(mains[1]["query"]), "edit=1&302");
    EXPECT_LT(mains[1]["n"].get<long>(), Requests("ch.pl")[0]["n"].get<long>());
    // Waiting for the images of even one page would add 2000 ms, so a total under 1000 ms shows
    // that the queue moved on at the answers alone. The check for held images after it makes sure
    // there really were late ones.
    EXPECT_LT(took, kImageDelayMs / 2) << "the three requests took " << took << " ms";
    EXPECT_TRUE(WaitUntil([&] { return HeldImages() > 0; }, 5000));  // the images did come late
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Eval(b, "frames['main'].location.href") ==
                   QString::fromStdString(m_sim.BaseUrl() + "main.pl?edit=1&302");
        },
        10000));
    m_sim.ClearFaults();
}

// A top-level load with no answer within the time-out ends in our page; a load that was
// answered is never replaced, however long its images take; frame loads have no time-out.
TEST_F(WebEngineBrowserTest, ATopLoadWithNoAnswerEndsInOurPage) {
    WebEngineBrowser& b = NewBrowser();
    b.SetAnswerTimeout(1500, "Сервер игры не отвечает"_gt);
    QSignalSpy timedOut(&b, &Browser::AnswerTimedOut);
    QSignalSpy navigated(&b, &Browser::NavigateComplete);
    m_sim.Stall("/capitalcity/enter.pl");
    const std::string url = m_sim.BaseUrl() + "enter.pl";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(
        Load(b, [&] { b.Post(cp1251::Text::FromBytes(url), ""_gt, "login=demo&psw=demo"_gt); }));
    // The bound lies 100 ms under the time-out of 1500 to leave room for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 1400);
    ASSERT_EQ(timedOut.count(), 1);
    EXPECT_EQ(timedOut[0][0].value<cp1251::Text>().bytes(), url);
    EXPECT_NE(b.DocumentMarkup().bytes().find("Сервер игры не отвечает"_w), std::string::npos);
    EXPECT_NE(b.DocumentMarkup().bytes().find(url), std::string::npos);
    EXPECT_EQ(b.LocationName(), "Сервер игры не отвечает"_gt);
    // Our page stands in under the address that was asked for, and its appearance counts as a
    // single NavigateComplete.
    EXPECT_EQ(b.LocationUrl().bytes(), url);
    EXPECT_EQ(navigated.count(), 1);
    m_sim.ClearFaults();

    // Answered at once, its images not: the page stays past the time-out, and completes once
    // they come.
    ASSERT_TRUE(EnterGame(b));
    m_sim.Stall("/capitalcity/i/*");
    const std::string inventory = m_sim.BaseUrl() + "main.pl?edit=1&401";
    QSignalSpy complete(&b, &Browser::DocumentComplete);
    b.Navigate(cp1251::Text::FromBytes(inventory));
    // An image request can only follow from parsing the document, so one being held proves that
    // the page itself was answered.
    ASSERT_TRUE(WaitUntil([&] { return HeldImages() > 0; }, 10000));
    // One second more than the time-out: if images counted as the answer, our page would have
    // replaced the inventory by now.
    WaitUntil([] { return false; }, 2500);
    EXPECT_EQ(timedOut.count(), 1);
    EXPECT_EQ(complete.count(), 0);
    EXPECT_EQ(b.LocationUrl().bytes(), inventory);
    m_sim.ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }, 15000));
    EXPECT_NE(b.DocumentMarkup().bytes().find("<!--Рюкзак-->"_w), std::string::npos);
    EXPECT_EQ(timedOut.count(), 1);

    // A frame request that is never answered: the frameset stays, nothing is reported.
    ASSERT_TRUE(EnterGame(b));
    m_sim.Stall("/capitalcity/main.pl");
    b.NavigateFrame("main"_gt, "main.pl?edit=1&402"_gt);
    // Twice the time-out of a top-level load, so a limit wrongly applied to frames would have
    // shown.
    WaitUntil([] { return false; }, 3000);
    EXPECT_EQ(timedOut.count(), 1);
    EXPECT_NE(b.LocationUrl().bytes().find("index.pl"), std::string::npos);
    EXPECT_NE(b.DocumentMarkup().bytes().find("<FRAME name=main"), std::string::npos);
    m_sim.ClearFaults();
    b.Stop();
}

// Every reported request ends once, and says how: what the key poll and the chat sends rely on.
TEST_F(WebEngineBrowserTest, ReportsSayHowEachRequestEnded) {
    using End = RequestReport::End;
    WebEngineBrowser& b = NewBrowser();
    std::map<std::string, std::vector<RequestReport>> reports;
    const auto into = [&](const std::string& name) {
        // The name is copied into the callback, which runs after into() has returned; the map is
        // captured by reference and outlives the waits.
        return [&reports, name](const RequestReport& r) { reports[name].push_back(r); };
    };
    const auto ended = [&](const std::string& name, int ms = 15000) {
        // Indexing the map creates an empty list for a name not yet reported. A request that never
        // reports therefore still has an entry, and the count of one at the end fails for it.
        return WaitUntil([&] { return !reports[name].empty(); }, ms);
    };

    // Top-level loads: answered, an error status, a refused connection.
    m_sim.Fault("/capitalcity/logs.pl", 0, 500);
    b.NavigateReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "inf.pl?login=demo"),
                        into("page"));
    // Each top-level load is waited for before the next begins, since a new one would overtake it
    // and turn its report into Dropped.
    ASSERT_TRUE(ended("page"));
    b.NavigateReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "logs.pl?log=1"), into("status"));
    ASSERT_TRUE(ended("status"));
    b.NavigateReporting("http://127.0.0.1:1/closed.pl"_gt, into("refused"));
    ASSERT_TRUE(ended("refused"));
    m_sim.ClearFaults();
    EXPECT_EQ(reports["page"][0].end, End::Answered);
    EXPECT_EQ(reports["status"][0].end, End::Failed);
    EXPECT_EQ(reports["status"][0].reason, "HTTP 500"_gt);
    EXPECT_EQ(reports["refused"][0].end, End::Failed);
    EXPECT_FALSE(reports["refused"][0].reason.empty());

    // One that another load overtakes is dropped; the other is answered.
    m_sim.Fault("/capitalcity/inf.pl", 3000);
    b.NavigateReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "inf.pl?login=Strelok"),
                        into("overtaken"));
    // The first request has to be at the server, held for 3 s, before the second load starts; this
    // is what makes it overtaken in flight.
    ASSERT_TRUE(WaitUntil([&] { return !Requests("inf.pl").empty(); }, 10000));
    b.NavigateReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "main.pl?edit=1&1"),
                        into("after"));
    ASSERT_TRUE(ended("after"));
    WaitUntil([] { return false; }, 500);  // its document's reading too
    EXPECT_TRUE(ended("overtaken", 1000));
    EXPECT_EQ(reports["overtaken"][0].end, End::Dropped);
    m_sim.ClearFaults();

    // Frame posts: answered; no such frame; a page replaced while the post waits.
    ASSERT_TRUE(EnterGame(b)) << b.LocationUrl();
    b.PostReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "zayavka.pl"), "main"_gt,
                    "level=fiz&tmp=1"_gt, into("post"));
    b.PostReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "zayavka.pl"), "nowhere"_gt,
                    "level=fiz&tmp=2"_gt, into("lost"));
    ASSERT_TRUE(ended("post"));
    ASSERT_TRUE(ended("lost"));
    EXPECT_EQ(reports["post"][0].end, End::Answered);
    EXPECT_EQ(reports["lost"][0].end, End::Dropped);
    m_sim.Stall("/capitalcity/zayavka.pl");
    b.PostReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "zayavka.pl"), "main"_gt,
                    "level=fiz&tmp=3"_gt, into("stalled"));
    b.PostReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "zayavka.pl"), "main"_gt,
                    "level=fiz&tmp=4"_gt, into("behind"));
    ASSERT_TRUE(WaitUntil([&] { return !Requests("zayavka.pl").empty(); }, 10000));
    // Logging in again replaces the frameset, which ends both the post that is waiting for its
    // answer and the one queued behind it.
    ASSERT_TRUE(EnterGame(b));
    ASSERT_TRUE(ended("stalled", 2000));
    ASSERT_TRUE(ended("behind", 2000));
    EXPECT_EQ(reports["stalled"][0].end, End::Dropped);
    EXPECT_EQ(reports["behind"][0].end, End::Dropped);

    // A stalled frame post is given up after the queue's wait, and said so.
    b.PostReporting(cp1251::Text::FromBytes(m_sim.BaseUrl() + "zayavka.pl"), "main"_gt,
                    "level=fiz&tmp=5"_gt, into("waited"));
    ASSERT_TRUE(ended("waited", 10000));
    EXPECT_EQ(reports["waited"][0].end, End::Failed);
    b.Stop();
    m_sim.ClearFaults();
    WaitUntil([] { return false; }, 500);  // the stalled answers end before the emulator
    for (const auto& [name, list] : reports)
        EXPECT_EQ(list.size(), 1u) << name;
}

// A browser nobody looks at gives its page back when unused, frozen first, then discarded, and
// serves its next request as before: exactly that request reaches the game (the page given back
// is not loaded again), and its document completes and is read.
TEST_F(WebEngineBrowserTest, AnIdleBrowserGivesItsPageBackAndServesItsNextRequest) {
    using State = QWebEnginePage::LifecycleState;
    WebEngineBrowser& b = NewBrowser();
    ASSERT_TRUE(EnterGame(b));
    ASSERT_TRUE(Load(
        b, [&] { b.Navigate(cp1251::Text::FromBytes(m_sim.BaseUrl() + "main.pl?edit=1&501")); }));
    std::vector<State> states;
    // Connected after the first load, so the list holds the state changes from here on, waking up
    // included; each round clears it first.
    QObject::connect(b.Page(), &QWebEnginePage::lifecycleStateChanged,
                     [&states](State s) { states.push_back(s); });
    QSignalSpy complete(&b, &Browser::DocumentComplete);
    QSignalSpy navigated(&b, &Browser::NavigateComplete);
    b.SetIdleRelease(300);
    // The second round shows that a page brought back for a request is given back again when it
    // falls idle.
    for (const int n : {502, 503}) {
        states.clear();
        m_sim.Reset();
        ASSERT_TRUE(
            WaitUntil([&] { return b.Page()->lifecycleState() == State::Discarded; }, 10000))
            << n;
        EXPECT_EQ(states, (std::vector<State>{State::Frozen, State::Discarded})) << n;
        // Time for an unwanted reload of the discarded page to reach the emulator or raise an
        // event; the checks below expect neither.
        WaitUntil([] { return false; }, 1000);
        // The engine's own late fetch of the page icon is no request of the page's.
        std::vector<nlohmann::json> asked;
        for (const nlohmann::json& r : m_sim.Requests())
            if (r["normPath"] != "/favicon.ico")
                asked.push_back(r);
        EXPECT_TRUE(asked.empty()) << n << " " << m_sim.Requests().dump();
        EXPECT_EQ(complete.count(), 0) << n;
        EXPECT_EQ(navigated.count(), 0) << n;
        // The markup can still be read while the page is discarded, and the single main.pl request
        // counted further down shows that reading it fetched nothing.
        EXPECT_NE(b.DocumentMarkup().bytes().find("<!--Рюкзак-->"_w), std::string::npos) << n;

        const std::string next = m_sim.BaseUrl() + "main.pl?edit=1&" + std::to_string(n);
        ASSERT_TRUE(Load(b, [&] { b.Navigate(cp1251::Text::FromBytes(next)); })) << n;
        EXPECT_EQ(b.Page()->lifecycleState(), State::Active) << n;
        EXPECT_EQ(b.LocationUrl().bytes(), next);
        EXPECT_NE(b.DocumentMarkup().bytes().find("<!--Рюкзак-->"_w), std::string::npos) << n;
        const auto pages = Requests("main.pl");
        // A discarded page is normally loaded again when it becomes active. The log was cleared at
        // the start of the round, so one entry means the old address was not asked for on the way
        // to the new one.
        ASSERT_EQ(pages.size(), 1u) << n;
        EXPECT_EQ(Utf8(pages[0]["query"]), "edit=1&" + std::to_string(n));
        EXPECT_EQ(complete.count(), 1) << n;
        // The next round expects no events while idle, so this load's own must not be left in the
        // spies.
        complete.clear();
        navigated.clear();
    }
    // Set to never, the page stays as it is.
    b.SetIdleRelease(0);
    // More than three times the 300 ms used before, so a release still in force would have shown.
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(b.Page()->lifecycleState(), State::Active);
}

}  // namespace
