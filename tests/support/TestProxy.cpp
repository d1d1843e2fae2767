/*
 * Runs a small proxy on a loopback port. One thread accepts connections and starts a worker for
 * each; Serve tells SOCKS5 from plain HTTP by the first byte, does the handshake if there is one,
 * reads one request, records it and sends a fixed page. m_stop ends the loops, which look at it
 * between short polls, and m_mutex guards the records and the list of workers. The destructor
 * joins the acceptor, then the workers, before it closes the listening socket.
 */
#include "support/TestProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kIdleMs = 10000;  // a silent client is dropped after this

// Reads exactly n bytes (false on end, error, stop or idle time-out).
bool ReadExact(int fd, std::string& out, std::size_t n, const std::atomic<bool>& stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleMs);
    // `n` is the total size wanted in `out`, not a number of further bytes: with 2 bytes there and
    // n = 4, it reads 2 more.
    while (out.size() < n) {
        if (stop || std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit lets a quiet connection notice `stop` soon.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        // Asks for no more than is lacking, so bytes of the next protocol step stay in the socket
        // for the next call.
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0)
            return false;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return true;
}

// Reads up to the end of the HTTP head, then the body the head announces.
bool ReadRequest(int fd, std::string& head, const std::atomic<bool>& stop) {
    // Grows the head by one byte a pass, so reading ends exactly at the blank line and no body
    // byte is taken with it.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > 65536 || !ReadExact(fd, head, head.size() + 1, stop))
            return false;
    }
    const std::size_t end = head.find("\r\n\r\n") + 4;
    // Header names may come in any case, so the search uses a lowered copy; `head` keeps its case
    // for the recorded request line.
    std::string lower = head.substr(0, end);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t cl = lower.find("\r\ncontent-length:");
    if (cl != std::string::npos) {
        // 17 is the length of "\r\ncontent-length:"; strtoul skips the blank after it.
        const std::size_t length = std::strtoul(lower.c_str() + cl + 17, nullptr, 10);
        std::string body = head.substr(end);
        // The body is dropped after reading. Left unread, it could make the close reset the
        // connection before the client has the answer.
        if (length > (1u << 20) || !ReadExact(fd, body, length, stop))
            return false;
    }
    return true;
}

void WriteAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only a part, hence the loop. MSG_NOSIGNAL makes a closed peer an error
        // return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

TestProxy::TestProxy() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname writes it
    // back into `addr`.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test proxy: cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    // Started last, so a throw above leaves no thread that would need joining.
    m_acceptor = std::thread([this] { Accept(); });
}

TestProxy::~TestProxy() {
    m_stop = true;
    // Joined first: after this no new worker can be added to the list taken below.
    m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    // Joined without the lock, because a worker may still need m_mutex to record its request.
    for (auto& t : workers)
        t.join();
    ::close(m_listen);
}

std::vector<TestProxy::Seen> TestProxy::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

void TestProxy::Accept() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Finished workers stay in the list until the destructor joins them.
        m_workers.emplace_back([this, fd] {
            Serve(fd);
            ::close(fd);
        });
    }
}

void TestProxy::Serve(int fd) {
    Seen seen;
    std::string data;
    // The byte stays in `data`, so for plain HTTP ReadRequest continues the request line from it.
    if (!ReadExact(fd, data, 1, m_stop))
        return;
    if (data[0] == '\x05') {
        // SOCKS5: greeting (methods), then CONNECT to an IPv4 address, a name or an IPv6 address.
        seen.via = "socks5";
        // The second byte counts the methods: 2 means 2 + 2 = 4 bytes in all. The unsigned cast
        // keeps counts above 127 positive.
        if (!ReadExact(fd, data, 2, m_stop) ||
            !ReadExact(fd, data, 2 + static_cast<unsigned char>(data[1]), m_stop))
            return;
        // The explicit length is needed, as the zero byte would otherwise end the string.
        WriteAll(fd, std::string("\x05\x00", 2));
        std::string req;
        if (!ReadExact(fd, req, 4, m_stop) || req[1] != '\x01')
            return;
        std::string host;
        if (req[3] == '\x01') {
            if (!ReadExact(fd, req, 8, m_stop))
                return;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, req.data() + 4, text, sizeof text);
            host = text;
        } else if (req[3] == '\x03') {
            // Byte 4 is the length of the name: for 9, reading goes on to 5 + 9 = 14 bytes.
            if (!ReadExact(fd, req, 5, m_stop) ||
                !ReadExact(fd, req, 5 + static_cast<unsigned char>(req[4]), m_stop))
                return;
            host = req.substr(5);
        } else if (req[3] == '\x04') {
            if (!ReadExact(fd, req, 20, m_stop))
                return;
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, req.data() + 4, text, sizeof text);
            host = text;
        } else {
            return;
        }
        std::string port;
        if (!ReadExact(fd, port, 2, m_stop))
            return;
        // The port comes high byte first: 31 and 144 give 31 * 256 + 144 = 8080.
        seen.destination = host + ":" +
                           std::to_string(static_cast<unsigned char>(port[0]) * 256 +
                                          static_cast<unsigned char>(port[1]));
        // Reports success without connecting anywhere; the client then sends its HTTP request over
        // this same socket.
        WriteAll(fd, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        data.clear();
    } else {
        seen.via = "http";
    }
    if (!ReadRequest(fd, data, m_stop))
        return;
    seen.requestLine = data.substr(0, data.find("\r\n"));
    {
        // Recorded before the answer goes out, so a client that has its reply finds the request in
        // Requests().
        std::lock_guard lock(m_mutex);
        m_seen.push_back(seen);
    }
    const std::string body = kBody;
    WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}
