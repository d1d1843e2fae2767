#include "net/CurlHttpClient.h"
#include "net/ProxySetting.h"

#include "support/TestProxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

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
        EXPECT_EQ(client.Get("http://capitalcity.proxied.example/inf.pl?login=a"),
                  TestProxy::kBody);
        EXPECT_EQ(client.Get("http://127.0.0.1:9/x"), TestProxy::kBody);
    }
    {
        const auto socks = ParseProxySetting("socks5://127.0.0.1:" + port);
        ASSERT_TRUE(socks);
        CurlHttpClient client(5000, 10000, socks->CurlUrl());
        EXPECT_EQ(client.Get("http://capitalcity.proxied.example:8081/inf.pl?short=1"),
                  TestProxy::kBody);
    }
    const auto seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].via, "http");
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
    setenv("http_proxy", ("http://127.0.0.1:" + port).c_str(), 1);
    setenv("ALL_PROXY", ("http://127.0.0.1:" + port).c_str(), 1);
    CurlHttpClient none;
    EXPECT_EQ(none.Get(server.Url("/direct")), "direct");
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    EXPECT_EQ(proxy.Requests().size(), 3u);
}
