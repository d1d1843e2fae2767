#include "net/CurlHttpClient.h"
#include "net/LazyHttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

// A local server on 127.0.0.1 with a port of its own, run on a thread for one test.
class LocalServer {
public:
    LocalServer() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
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
    const std::string body = "\xC8\xED\xF4\xEE battle_id=123\r\nlevel=8\0x"s;
    server->Get("/inf.pl", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        accept = req.get_header_value("Accept");
        res.set_content(body + req.get_param_value("login"), "text/html; charset=windows-1251");
    });
    CurlHttpClient http;
    EXPECT_EQ(http.Get(server.Url("/inf.pl?short=1&login=%C8")), body + "\xC8");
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
    http.Get(server.Url("/enter.pl"));
    EXPECT_EQ(http.Get(server.Url("/main.pl")), "main");
    EXPECT_EQ(seen, "battle=abc123");
    // Another client is another run: no cookies.
    CurlHttpClient other;
    other.Get(server.Url("/main.pl"));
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
    EXPECT_THROW(http.Get(server.Url("/missing")), HttpError);
    EXPECT_THROW(http.Get(server.Url("/broken")), HttpError);
    EXPECT_EQ(http.Get(server.Url("/moved")), "arrived");
    EXPECT_THROW(http.Get("http://127.0.0.1:1/closed"), HttpError);
    EXPECT_THROW(http.Get("not a url"), HttpError);
    EXPECT_THROW(http.Get("file:///etc/passwd"), HttpError);
    // The client stays usable after failures.
    EXPECT_EQ(http.Get(server.Url("/target")), "arrived");
}

TEST(CurlHttpClient, AStalledServerTimesOut) {
    LocalServer server;
    std::atomic<bool> release{false};
    server->Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 100 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content("late", "text/html");
    });
    CurlHttpClient http(1000, 700);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(http.Get(server.Url("/stall")), HttpError);
    const auto took = std::chrono::steady_clock::now() - start;
    release = true;
    EXPECT_LT(took, std::chrono::seconds(3));
}

// A client that answers with the number of the client made, so a test sees which one serves.
class CountingClient : public HttpClient {
public:
    explicit CountingClient(int number) : m_number(number) {}
    std::string Get(const std::string&) override { return std::to_string(m_number); }

private:
    int m_number;
};

TEST(LazyHttpClient, MakesOneClientOnTheFirstRequestEvenFromSeveralThreads) {
    std::atomic<int> made{0};
    LazyHttpClient http([&]() -> std::unique_ptr<HttpClient> {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race
        return std::make_unique<CountingClient>(++made);
    });
    EXPECT_EQ(made, 0);
    std::vector<std::thread> threads;
    std::vector<std::string> answers(8);
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = http.Get("http://127.0.0.1/"); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(answers, std::vector<std::string>(8, "1"));
}

TEST(LazyHttpClient, AFailedMakeThrowsHttpErrorAndIsTriedAgain) {
    int calls = 0;
    LazyHttpClient http([&]() -> std::unique_ptr<HttpClient> {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("module gone");
        if (calls == 2)
            return nullptr;
        return std::make_unique<CountingClient>(calls);
    });
    EXPECT_THROW(http.Get("http://127.0.0.1/"), HttpError);
    EXPECT_THROW(http.Get("http://127.0.0.1/"), HttpError);
    EXPECT_EQ(http.Get("http://127.0.0.1/"), "3");
    EXPECT_EQ(calls, 3);
}

TEST(LazyHttpClient, TheModuleBesideTheProgramServesAndItsErrorsAreHttpErrors) {
    const char* bin = std::getenv("VARSEL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    LocalServer server;
    server->Get("/inf.pl", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("User-Agent"), "text/html");
    });
    server->Get("/missing",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    LazyHttpClient http([bin] { return LoadCurlHttpClient(bin, 2000, 5000); });
    EXPECT_EQ(http.Get(server.Url("/inf.pl")), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_THROW(http.Get(server.Url("/missing")), HttpError);  // thrown inside the module

    EXPECT_THROW((void)LoadCurlHttpClient("/nonexistent", 2000, 5000), HttpError);
}

}  // namespace
