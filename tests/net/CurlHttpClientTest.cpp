/*
 * Drives the HTTP clients against real servers on the loopback address and checks bodies, cookies,
 * failures, time-outs, proxies and the order of answers. A blocking request returns its text or
 * throws HttpError; an asynchronous one reports through a callback that the curl client hands to a
 * Deliver function. In these tests Deliver puts the callback into a TaskQueue, and it runs when
 * the test thread calls RunNext, as a window's event loop would do it. Server handlers run on
 * other threads, so tests share flags and counters with them and wait for those before going on.
 * The queue must outlive the clients that deliver into it.
 */
#include "net/CurlHttpClient.h"
#include "net/InOrderHttpClient.h"
#include "net/LazyHttpClient.h"
#include "net/ProxySetting.h"

#include "support/TestProxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

using namespace std::string_literals;

// The address and the answer body are game text: a UTF-8 std::string does not go in or come out.
static_assert(!std::is_invocable_v<decltype(&HttpClient::Get), HttpClient&, std::string>);
// The callback type is right here, so the address is the sole reason for the refusal.
static_assert(
    !std::is_invocable_v<decltype(&HttpClient::GetAsync), HttpClient&, const char*, HttpDone>);
// The positive counterpart: it shows that the refusals above come from the string types and not
// from a call that could never be made.
static_assert(
    std::is_invocable_v<decltype(&HttpClient::GetAsync), HttpClient&, cp1251::Text, HttpDone>);
static_assert(!std::is_convertible_v<decltype(HttpReply::body), std::string>);
static_assert(
    !std::is_convertible_v<
        std::invoke_result_t<decltype(&HttpClient::Get), HttpClient&, cp1251::Text>, std::string>);

namespace {

// A local server on 127.0.0.1 with a port of its own, run on a thread for one test.
class LocalServer {
public:
    LocalServer() {
        // Binding happens on the constructing thread, so the port chosen by the system is known
        // before Url can be called. The thread then merely runs the accept loop, and the wait
        // below holds the constructor until that loop is up.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // Stopping makes the accept loop return so that the join can finish. The join is required,
        // because destroying a std::thread that is still joinable ends the program.
        m_server.stop();
        m_thread.join();
    }
    httplib::Server& operator*() { return m_server; }
    httplib::Server* operator->() { return &m_server; }
    [[nodiscard]] std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST(CurlHttpClient, ReturnsTheBodyBytesAndSendsTheShellsHeaders) {
    LocalServer server;
    std::string agent, accept, proxyHeader;
    // The first four bytes are not valid UTF-8, so a conversion on the way would show. The s
    // suffix keeps the zero byte before the final x; a plain literal would be cut there when
    // turned into a string.
    const std::string body = "\xC8\xED\xF4\xEE battle_id=123\r\nlevel=8\0x"s;
    server->Get("/inf.pl", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        accept = req.get_header_value("Accept");
        res.set_content(body + req.get_param_value("login"), "text/html; charset=windows-1251");
    });
    CurlHttpClient http;
    // The server decodes %C8 into one byte and appends it to the body, so the extra \xC8 shows
    // that the escape left the client unchanged and that the byte came back raw.
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(server.Url("/inf.pl?short=1&login=%C8"))).bytes(),
              body + "\xC8");
    EXPECT_EQ(agent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(accept, "text/html, */*");
}

TEST(CurlHttpClient, KeepsCookiesForTheRun) {
    LocalServer server;
    std::string seen;
    server->Get("/enter.pl", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "battle=abc123; Path=/");
        res.set_content("ok", "text/html");
    });
    server->Get("/main.pl", [&](const httplib::Request& req, httplib::Response& res) {
        seen = req.get_header_value("Cookie");
        res.set_content("main", "text/html");
    });
    CurlHttpClient http;
    http.Get(cp1251::Text::FromBytes(server.Url("/enter.pl")));
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(server.Url("/main.pl"))).bytes(), "main");
    EXPECT_EQ(seen, "battle=abc123");
    // Another client is another run: no cookies.
    CurlHttpClient other;
    other.Get(cp1251::Text::FromBytes(server.Url("/main.pl")));
    // The handler overwrites seen on every request, so the empty text belongs to this second
    // client and is not left over from the first.
    EXPECT_EQ(seen, "");
}

TEST(CurlHttpClient, ErrorStatusesAndConnectionFailuresThrow) {
    LocalServer server;
    server->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/html");
    });
    server->Get("/broken",
                [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server->Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/target");
    });
    server->Get("/target", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived", "text/html");
    });
    CurlHttpClient http(2000, 5000);
    EXPECT_THROW(http.Get(cp1251::Text::FromBytes(server.Url("/missing"))), HttpError);
    EXPECT_THROW(http.Get(cp1251::Text::FromBytes(server.Url("/broken"))), HttpError);
    // The redirect is followed inside the one call, and the caller gets the body of the final
    // address.
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(server.Url("/moved"))).bytes(), "arrived");
    // A local port where no server is expected, so the failure happens while connecting, before
    // any status exists.
    EXPECT_THROW(http.Get("http://127.0.0.1:1/closed"_gt), HttpError);
    EXPECT_THROW(http.Get("not a url"_gt), HttpError);
    // libcurl itself can read file addresses. The client has to refuse the scheme, or this call
    // would return the contents of a local file.
    EXPECT_THROW(http.Get("file:///etc/passwd"_gt), HttpError);
    // The client stays usable after failures.
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(server.Url("/target"))).bytes(), "arrived");
}

TEST(CurlHttpClient, AStalledServerTimesOut) {
    LocalServer server;
    std::atomic<bool> release{false};
    server->Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        // The handler stalls for up to 100 x 50 ms = 5 s, well beyond the client's limit, and
        // checks the flag in every round so that the server can be shut down early.
        for (int i = 0; i < 100 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content("late", "text/html");
    });
    // The second number is the limit in milliseconds for the whole request. Connecting succeeds at
    // once here, so the 700 ms decide.
    CurlHttpClient http(1000, 700);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(http.Get(cp1251::Text::FromBytes(server.Url("/stall"))), HttpError);
    const auto took = std::chrono::steady_clock::now() - start;
    release = true;
    // The margin above 700 ms allows for a slow machine but stays below the 5 s after which the
    // handler would answer by itself.
    EXPECT_LT(took, std::chrono::seconds(3));
}

// Stands in for the window's event queue: answers wait here until the test thread runs them.
class TaskQueue {
public:
    // The returned function holds a pointer to this queue, so the tests declare the queue before
    // the client. It may be called from any thread; it stores the task and wakes a waiter without
    // running anything.
    CurlHttpClient::Deliver Deliver() {
        return [this](std::function<void()> task) {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            m_wake.notify_all();
        };
    }
    // Waits until a task is queued; false when none came within `wait`.
    bool WaitForTask(std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a task queued before the wait began, which returns at once,
        // and a wake-up without a task, which goes on waiting.
        return m_wake.wait_for(lock, wait, [this] { return !m_tasks.empty(); });
    }
    // Runs the next task on this thread; false when none came within `wait`.
    bool RunNext(std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) {
        if (!WaitForTask(wait))
            return false;
        // The lock was released between the wait and this line. That does no harm while a single
        // thread takes tasks out: others can add to the queue, but the front stays.
        std::unique_lock lock(m_mutex);
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The task runs without the lock, because a callback may issue a new request and so lead
        // back into Deliver on this thread, where locking the same mutex again would deadlock.
        lock.unlock();
        task();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
};

TEST(CurlHttpClient, AsynchronousAnswersComeBackThroughDeliver) {
    LocalServer server;
    std::string seenCookie;
    server->Get("/enter.pl", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "battle=abc123; Path=/");
        res.set_content("in", "text/html");
    });
    server->Get("/logs.pl", [&](const httplib::Request& req, httplib::Response& res) {
        seenCookie = req.get_header_value("Cookie");
        res.set_content("log " + req.get_param_value("log"), "text/html");
    });
    TaskQueue window;
    // The third argument is the proxy address, left empty here; the fourth is the way back to the
    // test thread.
    CurlHttpClient http(2000, 5000, {}, window.Deliver());
    // The blocking request finishes before the others start, so its cookie is already stored when
    // they are sent.
    http.Get(cp1251::Text::FromBytes(server.Url("/enter.pl")));
    std::vector<std::string> got;
    const auto threadId = std::this_thread::get_id();
    // Checks on each answer that it runs on the test thread, which also means that got needs no
    // lock.
    const auto record = [&](const HttpReply& r) {
        EXPECT_EQ(std::this_thread::get_id(), threadId);
        got.push_back(r.ok ? r.body.bytes() : "error");
    };
    http.GetAsync(cp1251::Text::FromBytes(server.Url("/logs.pl?log=1")), record);
    http.GetAsync("http://127.0.0.1:1/closed"_gt, record);
    http.GetAsync(cp1251::Text::FromBytes(server.Url("/logs.pl?log=2")), record);
    EXPECT_TRUE(got.empty());  // never inside the call
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(window.RunNext());
    // Side by side: each answer as its request ends.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"error", "log 1", "log 2"}));
    EXPECT_EQ(seenCookie, "battle=abc123");  // one cookie jar for both forms
}

// A stalled host holds up only its own request: the others are answered at once, and a cookie
// one of them sets reaches the next request, blocking or not; the stalled one still ends with
// its own time-out.
TEST(CurlHttpClient, AStalledRequestHoldsUpNoOther) {
    // Declared before the servers, so the flag and the counter still exist while the server
    // destructors wait for their handlers.
    std::atomic<bool> release{false};
    std::atomic<int> arrived{0};
    LocalServer stalled;
    LocalServer game;
    stalled->Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        for (int i = 0; i < 200 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res.set_content("late", "text/html");
    });
    std::string seenCookie;
    game->Get("/inf.pl", [&](const httplib::Request& req, httplib::Response& res) {
        seenCookie = req.get_header_value("Cookie");
        res.set_header("Set-Cookie", "seen=" + req.get_param_value("n") + "; Path=/");
        res.set_content("inf " + req.get_param_value("n"), "text/html");
    });
    TaskQueue window;
    CurlHttpClient http(1000, 2500, {}, window.Deliver());
    std::vector<std::string> got;
    const auto record = [&](const HttpReply& r) { got.push_back(r.ok ? r.body.bytes() : "error"); };
    const auto start = std::chrono::steady_clock::now();
    http.GetAsync(cp1251::Text::FromBytes(stalled.Url("/stall")), record);
    // Waits up to about 5 s for the first request to be inside its handler. Only then is it
    // certain that the later requests compete with one that is really stalled.
    for (int i = 0; i < 5000 && arrived < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(arrived, 1);
    http.GetAsync(cp1251::Text::FromBytes(game.Url("/inf.pl?n=1")), record);
    http.GetAsync(cp1251::Text::FromBytes(stalled.Url("/stall")), record);
    // The first task to arrive has to be the answer for n=1, although a stalled request was
    // started before it and another after it.
    ASSERT_TRUE(window.RunNext());
    // Asked after the answer for n=1 has been run, so the cookie set by that answer must already
    // be in the jar. The handler therefore sees seen=1 here and seen=2 on the blocking request for
    // n=3.
    http.GetAsync(cp1251::Text::FromBytes(game.Url("/inf.pl?n=2")), record);
    ASSERT_TRUE(window.RunNext());
    // Far below the 2500 ms limit, so neither answer can have waited for a stalled request to time
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(got, (std::vector<std::string>{"inf 1", "inf 2"}));
    EXPECT_EQ(seenCookie, "seen=1");
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(game.Url("/inf.pl?n=3"))).bytes(), "inf 3");
    EXPECT_EQ(seenCookie, "seen=2");

    ASSERT_TRUE(window.RunNext());
    ASSERT_TRUE(window.RunNext());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got, (std::vector<std::string>{"inf 1", "inf 2", "error", "error"}));
    // The lower bound shows that the stalled requests were not cut short when the others finished.
    // Run one after another they would need about 2 x 2500 ms = 5 s, which the upper bound
    // excludes.
    EXPECT_GT(took, std::chrono::milliseconds(2000));
    EXPECT_LT(took, std::chrono::seconds(4));  // each with its own time-out, not one after another
    release = true;
}

TEST(CurlHttpClient, AStalledAsynchronousRequestTimesOutOrEndsWithTheClient) {
    LocalServer server;
    std::atomic<bool> release{false};
    std::atomic<int> arrived{0};
    server->Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        for (int i = 0; i < 200 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res.set_content("late", "text/html");
    });
    TaskQueue window;
    {
        CurlHttpClient http(1000, 700, {}, window.Deliver());
        HttpReply reply;
        http.GetAsync(cp1251::Text::FromBytes(server.Url("/stall")),
                      [&](const HttpReply& r) { reply = r; });
        ASSERT_TRUE(window.RunNext());
        EXPECT_FALSE(reply.ok);
        // The error text contains the address, so a log line tells which request failed.
        EXPECT_NE(reply.error.find("/stall"), std::string::npos) << reply.error;
    }
    bool called = false;
    const auto start = std::chrono::steady_clock::now();
    {
        // With a limit of 20 s no time-out can end these requests during the test; what ends them
        // quickly has to be the client's destructor.
        CurlHttpClient http(1000, 20000, {}, window.Deliver());
        http.GetAsync(cp1251::Text::FromBytes(server.Url("/stall")),
                      [&](const HttpReply&) { called = true; });
        http.GetAsync(cp1251::Text::FromBytes(server.Url("/stall")),
                      [&](const HttpReply&) { called = true; });
        // Destroyed while both requests are on the wire, side by side.
        for (int i = 0; i < 5000 && arrived < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The counter runs on from the first block: one arrival there and two here make three.
        ASSERT_EQ(arrived, 3);
    }
    // Without cancelling, the destructor would wait for the handlers, which stall for up to 200 x
    // 25 ms = 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    release = true;
    // Cancelled requests must not even queue a task, so the queue stays empty for the 200 ms.
    EXPECT_FALSE(window.RunNext(std::chrono::milliseconds(200)));
    EXPECT_FALSE(called);

    // An answer already handed to the window's queue when the client goes is not run either.
    {
        CurlHttpClient http(1000, 700, {}, window.Deliver());
        http.GetAsync("http://127.0.0.1:1/closed"_gt, [&](const HttpReply&) { called = true; });
        // Waits without running, so the answer is still in the queue when the client is destroyed
        // at the end of the block.
        ASSERT_TRUE(window.WaitForTask());
    }
    // The task is still there and runs, hence the true result, but it must notice that its client
    // is gone and leave the callback alone.
    ASSERT_TRUE(window.RunNext(std::chrono::milliseconds(0)));
    EXPECT_FALSE(called);
}

// One caller's line gets its answers in the order it asked, though they end the other way
// round; another caller of the same client is not held up by that line's slow request; a line
// that is gone gets nothing more.
TEST(InOrderHttpClient, OneCallersAnswersComeInItsOrderAndHoldUpNoOtherCaller) {
    LocalServer server;
    server->Get("/slow", [](const httplib::Request& req, httplib::Response& res) {
        // Long enough for the fast requests to end first, so that their answers have to be held
        // back behind the slow one.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        res.set_content("slow " + req.get_param_value("n"), "text/html");
    });
    server->Get("/fast", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("fast " + req.get_param_value("n"), "text/html");
    });
    TaskQueue window;
    CurlHttpClient http(2000, 5000, {}, window.Deliver());
    std::vector<std::string> got;
    const auto record = [&](const std::string& who) {
        // The name is captured by value because the returned callback outlives the parameter; got
        // is captured by reference because it outlives the callbacks.
        return [&got, who](const HttpReply& r) {
            got.push_back(who + (r.ok ? r.body.bytes() : "error"));
        };
    };
    {
        // Wraps the shared client and is destroyed before it, at the end of this block.
        InOrderHttpClient line(http);
        line.GetAsync(cp1251::Text::FromBytes(server.Url("/slow?n=1")), [&](const HttpReply& r) {
            got.push_back("line " + r.body.bytes());
            // Joins the end of the line: n=2 and the failed request were asked earlier, so this
            // answer comes after both.
            line.GetAsync(cp1251::Text::FromBytes(server.Url("/fast?n=4")),
                          record("line "));  // asked from an answer
        });
        line.GetAsync(cp1251::Text::FromBytes(server.Url("/fast?n=2")), record("line "));
        line.GetAsync("http://127.0.0.1:1/closed"_gt, record("line "));
        // Goes straight to the shared client and is asked last, yet its answer is expected first,
        // since the line's order does not bind it.
        http.GetAsync(cp1251::Text::FromBytes(server.Url("/fast?n=3")), record("other "));
        // Counts answers and not tasks, because a task may bring in an answer that the line has to
        // hold back for now. The loop also ends when no task comes in time.
        while (got.size() < 5 && window.RunNext()) {
        }
        EXPECT_EQ(got, (std::vector<std::string>{"other fast 3", "line slow 1", "line fast 2",
                                                 "line error", "line fast 4"}));
        // Still under way when the line is destroyed. The shared client lives on and queues the
        // answer, which is run below and must add nothing to the five.
        line.GetAsync(cp1251::Text::FromBytes(server.Url("/fast?n=5")), record("line "));
    }
    ASSERT_TRUE(window.RunNext());
    EXPECT_EQ(got.size(), 5u);
}

// A client that answers with the number of the client made, so a test sees which one serves.
class CountingClient : public HttpClient {
public:
    explicit CountingClient(int number) : m_number(number) {}
    cp1251::Text Get(const cp1251::Text&) override {
        return cp1251::Text::FromBytes(std::to_string(m_number));
    }
    // Calls back at once on the caller's thread, without a queue, so tests that use this client
    // need no RunNext after a successful request.
    void GetAsync(const cp1251::Text& url, HttpDone done) override { done({true, Get(url), {}}); }

private:
    int m_number;
};

TEST(LazyHttpClient, MakesOneClientOnTheFirstRequestEvenFromSeveralThreads) {
    TaskQueue window;
    std::atomic<int> made{0};
    LazyHttpClient http(
        [&]() -> std::unique_ptr<HttpClient> {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race
            return std::make_unique<CountingClient>(++made);
        },
        window.Deliver());
    // Building the lazy client must not call the maker.
    EXPECT_EQ(made, 0);
    std::vector<std::thread> threads;
    std::vector<std::string> answers(8);
    // Each thread writes its own element of a vector that is already full size, so no lock is
    // needed; the joins below come before the reading.
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = http.Get("http://127.0.0.1/"_gt).bytes(); });
    for (auto& t : threads)
        t.join();
    std::string async;
    http.GetAsync("http://127.0.0.1/"_gt, [&](const HttpReply& r) { async = r.body.bytes(); });
    EXPECT_EQ(made, 1);
    // A second client made in the race would have got number 2, and some thread would have
    // returned that.
    EXPECT_EQ(answers, std::vector<std::string>(8, "1"));
    EXPECT_EQ(async, "1");
}

TEST(LazyHttpClient, AFailedMakeFailsThatRequestAndIsTriedAgain) {
    TaskQueue window;
    int calls = 0;
    auto http = std::make_unique<LazyHttpClient>(
        [&]() -> std::unique_ptr<HttpClient> {
            ++calls;
            // Calls 1 and 3 throw, call 2 returns null and call 4 succeeds, which covers both
            // kinds of failure before the one that works.
            if (calls == 1 || calls == 3)
                throw std::runtime_error("module gone");
            if (calls == 2)
                return nullptr;
            return std::make_unique<CountingClient>(calls);
        },
        window.Deliver());
    // The maker's runtime_error, and the null result of the next call, both have to reach the
    // caller as HttpError, the one type it expects from a request.
    EXPECT_THROW(http->Get("http://127.0.0.1/"_gt), HttpError);
    EXPECT_THROW(http->Get("http://127.0.0.1/"_gt), HttpError);
    // Asynchronous: the failure comes through the window's queue, never inside the call.
    HttpReply reply{true, "unset"_gt, {}};
    http->GetAsync("http://127.0.0.1/"_gt, [&](const HttpReply& r) { reply = r; });
    EXPECT_EQ(reply.body.bytes(), "unset");
    // A zero wait is enough, because the failure is already queued when GetAsync returns.
    ASSERT_TRUE(window.RunNext(std::chrono::milliseconds(0)));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "module gone");
    // The number equals the count of maker calls, so 4 shows that each of the three failures was
    // followed by a new attempt.
    EXPECT_EQ(http->Get("http://127.0.0.1/"_gt).bytes(), "4");
    EXPECT_EQ(calls, 4);

    // A failure still queued when the client goes is not delivered.
    LazyHttpClient failing([]() -> std::unique_ptr<HttpClient> { return nullptr; },
                           window.Deliver());
    bool called = false;
    {
        auto gone = std::make_unique<LazyHttpClient>(
            []() -> std::unique_ptr<HttpClient> { return nullptr; }, window.Deliver());
        // The failure goes into the queue here and the client is gone before it runs. The task
        // below still runs but must not call back.
        gone->GetAsync("http://127.0.0.1/"_gt, [&](const HttpReply&) { called = true; });
    }
    ASSERT_TRUE(window.RunNext(std::chrono::milliseconds(0)));
    EXPECT_FALSE(called);
}

TEST(LazyHttpClient, TheModuleBesideTheProgramServesAndItsErrorsAreHttpErrors) {
    // The environment names the directory that holds the module; without it the test stops before
    // the pointer is used.
    const char* bin = std::getenv("VARSEL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    LocalServer server;
    server->Get("/inf.pl", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("User-Agent"), "text/html");
    });
    server->Get("/missing",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    TaskQueue window;
    LazyHttpClient http(
        [&] {
            return LoadCurlHttpClient(bin, CurlModuleOptions{2000, 5000, {}, window.Deliver()});
        },
        window.Deliver());
    // The body echoes the User-Agent, so it shows that the client loaded from the module sent the
    // request.
    EXPECT_EQ(http.Get(cp1251::Text::FromBytes(server.Url("/inf.pl"))).bytes(),
              "Mozilla/3.0 (compatible; Indy Library)");
    // The exception is caught by type, so HttpError must be the same type on both sides of the
    // module boundary.
    EXPECT_THROW(http.Get(cp1251::Text::FromBytes(server.Url("/missing"))),
                 HttpError);  // thrown inside the module
    HttpReply reply;
    http.GetAsync(cp1251::Text::FromBytes(server.Url("/inf.pl")),
                  [&](const HttpReply& r) { reply = r; });
    ASSERT_TRUE(window.RunNext());
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body.bytes(), "Mozilla/3.0 (compatible; Indy Library)");

    // A directory without the module throws while loading instead of giving a null client.
    EXPECT_THROW((void)LoadCurlHttpClient("/nonexistent", CurlModuleOptions{}), HttpError);
}

}  // namespace

// The proxy of the settings carries every request, to a name nobody resolves here and to the
// loopback address alike; without one, the environment's proxy is not used.
TEST(CurlHttpClient, GoesThroughTheConfiguredProxyOnly) {
    TestProxy proxy;
    const std::string port = std::to_string(proxy.Port());
    {
        const auto http = ParseProxySetting("http://127.0.0.1:" + port);
        ASSERT_TRUE(http);
        CurlHttpClient client(5000, 10000, http->CurlUrl());
        // The name lies in a reserved domain that does not resolve, so a body can come from
        // nowhere but the proxy.
        EXPECT_EQ(client.Get("http://capitalcity.proxied.example/inf.pl?login=a"_gt).bytes(),
                  TestProxy::kBody);
        // libcurl can be told to bypass a proxy for chosen hosts; the loopback address must not be
        // among them.
        EXPECT_EQ(client.Get("http://127.0.0.1:9/x"_gt).bytes(), TestProxy::kBody);
    }
    {
        const auto socks = ParseProxySetting("socks5://127.0.0.1:" + port);
        ASSERT_TRUE(socks);
        CurlHttpClient client(5000, 10000, socks->CurlUrl());
        EXPECT_EQ(client.Get("http://capitalcity.proxied.example:8081/inf.pl?short=1"_gt).bytes(),
                  TestProxy::kBody);
    }
    const auto seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].via, "http");
    // An HTTP proxy gets the full address in the request line. Through SOCKS5 the connection
    // itself is relayed, so the third request below has just the path, and its host and port
    // appear as the destination.
    EXPECT_EQ(seen[0].requestLine,
              "GET http://capitalcity.proxied.example/inf.pl?login=a HTTP/1.1");
    EXPECT_EQ(seen[1].requestLine, "GET http://127.0.0.1:9/x HTTP/1.1");
    EXPECT_EQ(seen[2].via, "socks5");
    EXPECT_EQ(seen[2].destination, "capitalcity.proxied.example:8081");  // the name, unresolved
    EXPECT_EQ(seen[2].requestLine, "GET /inf.pl?short=1 HTTP/1.1");

    LocalServer server;
    server->Get("/direct", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("direct", "text/html");
    });
    // libcurl reads these two variables by itself when no proxy is set, so the client has to
    // switch that off explicitly.
    setenv("http_proxy", ("http://127.0.0.1:" + port).c_str(), 1);
    setenv("ALL_PROXY", ("http://127.0.0.1:" + port).c_str(), 1);
    CurlHttpClient none;
    EXPECT_EQ(none.Get(cp1251::Text::FromBytes(server.Url("/direct"))).bytes(), "direct");
    // Cleared again, because the variables belong to the process and would reach the tests that
    // run after this one.
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    // Still the three requests from the blocks above, so the direct one did not pass through the
    // proxy.
    EXPECT_EQ(proxy.Requests().size(), 3u);
}
