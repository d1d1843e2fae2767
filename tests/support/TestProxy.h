// A proxy of the test's own on 127.0.0.1: it speaks the HTTP forward-proxy form and SOCKS5 (no
// authentication, CONNECT) on one port, answers every request itself with a small page, and
// records what reached it. Connections are served on threads that stop with the object.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestProxy {
public:
    struct Seen {
        std::string via;          // "http" or "socks5"
        std::string destination;  // socks5: "host:port" asked for; http: empty
        std::string requestLine;  // "GET http://h/p HTTP/1.1" (http) or "GET /p HTTP/1.1"
    };

    static constexpr const char* kBody = "<html><body><p id=\"via\">proxied</p></body></html>";

    TestProxy();
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    [[nodiscard]] int Port() const { return m_port; }
    [[nodiscard]] std::vector<Seen> Requests() const;

private:
    void Accept();
    void Serve(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<Seen> m_seen;
};
