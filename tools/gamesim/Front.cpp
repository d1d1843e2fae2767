/*
 * Accepts TCP connections on a loopback address and relays each one to a server on another
 * loopback port, rewriting HTTP request heads on the way and copying replies back unchanged. Bind
 * opens the listening socket and must succeed before Start, whose accept thread polls it together
 * with a wake-up pipe. Each connection gets a detached Relay thread that works on its own copies
 * of the port and name and shares no state with Front. Stop ends the accept thread only; relays
 * run on until their connection closes or idles out.
 */
#include "Front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace gamesim {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr int kIdleMs = 60000;

bool SendAll(int fd, const char* data, std::size_t size) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; the default SIGPIPE would end the whole process.
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Head {
    std::string text;          // the rewritten request head, blank line included
    long long bodyLength = 0;  // bytes of body that follow
    bool chunked = false;
};

// Rewrites one request head ("request line CR LF headers CR LF CR LF").
Head RewriteHead(std::string_view head, const std::string& frontName) {
    Head out;
    // head must end with a blank line, so the first CR LF is there to find. A request line without
    // at least two blanks goes back unchanged, with a body length of 0.
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::string_view rest = head.substr(lineEnd + 2);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 <= sp1) {
        out.text = std::string(head);
        return out;
    }
    const std::string target(line.substr(sp1 + 1, sp2 - sp1 - 1));
    // The HTTP library percent-decodes header values once; "%" is sent as "%25" to survive it.
    std::string quoted;
    for (const char c : target)
        quoted += c == '%' ? std::string("%25") : std::string(1, c);
    // The server gets a target it can parse plus the exact one in a header: "/p%20?a?b" goes out
    // as "/p%20?a%3Fb" in the request line and as "/p%2520?a?b" in kTargetHeader.
    out.text = std::string(line.substr(0, sp1)) + " " + AcceptableTarget(target) +
               std::string(line.substr(sp2)) + "\r\n" + kTargetHeader + ": " + quoted + "\r\n" +
               kFrontHeader + ": " + frontName + "\r\n";
    // Headers: drop the emulator's own headers a client sent itself; note the body's length.
    std::size_t pos = 0;
    while (pos < rest.size()) {
        auto end = rest.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view h = rest.substr(pos, end - pos);
        pos = end + 2;
        const auto colon = h.find(':');
        const std::string name = Lower(h.substr(0, colon));
        if (colon != std::string_view::npos) {
            std::string_view value = h.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            if (name == Lower(kTargetHeader) || name == Lower(kFrontHeader))
                continue;
            if (name == "content-length")
                out.bodyLength = std::atoll(std::string(value).c_str());
            if (name == "transfer-encoding" && Lower(value).find("chunked") != std::string::npos)
                out.chunked = true;
        }
        out.text.append(h);
        out.text += "\r\n";
    }
    if (out.bodyLength < 0)
        out.bodyLength = 0;
    return out;
}

// Forwards one client connection until either side closes.
void Relay(int client, int innerPort, std::string frontName) {
    const int inner = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(innerPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (inner < 0 || connect(inner, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (inner >= 0)
            close(inner);
        close(client);
        return;
    }
    const int one = 1;
    setsockopt(inner, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    std::string pending;  // client bytes not yet passed on
    long long bodyLeft = 0;
    bool passThrough = false;  // after a head we cannot follow: bytes go as they are
    bool clientOpen = true;
    char buf[16384];
    for (;;) {
        // poll ignores a negative descriptor, so once the client has finished sending, only inner
        // is watched.
        pollfd fds[2] = {{inner, POLLIN, 0}, {clientOpen ? client : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, kIdleMs);
        if (ready <= 0)
            break;
        // Any event counts, not just POLLIN: a hang-up or error then shows up as recv returning 0
        // or less.
        if (fds[0].revents) {
            const ssize_t n = recv(inner, buf, sizeof buf, 0);
            if (n <= 0 || !SendAll(client, buf, static_cast<std::size_t>(n)))
                break;
        }
        if (fds[1].revents) {
            const ssize_t n = recv(client, buf, sizeof buf, 0);
            if (n <= 0) {
                // A client may finish sending and still wait for the reply. Only the sending half
                // towards inner is closed, and the loop goes on copying the answer back.
                clientOpen = false;
                shutdown(inner, SHUT_WR);
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            bool ok = true;
            // One read can hold the end of a body, several requests or part of a head, so the
            // buffer is worked off piece by piece. With bodyLeft 10 and 4 bytes pending, k is 4,
            // bodyLeft becomes 6 and the next read brings more.
            while (ok && !pending.empty()) {
                if (passThrough) {
                    ok = SendAll(inner, pending.data(), pending.size());
                    pending.clear();
                } else if (bodyLeft > 0) {
                    const auto k =
                        std::min<std::size_t>(static_cast<std::size_t>(bodyLeft), pending.size());
                    ok = SendAll(inner, pending.data(), k);
                    pending.erase(0, k);
                    bodyLeft -= static_cast<long long>(k);
                } else {
                    const auto end = pending.find("\r\n\r\n");
                    if (end == std::string::npos) {
                        if (pending.size() > kMaxHead)
                            passThrough = true;
                        break;
                    }
                    const Head head =
                        RewriteHead(std::string_view(pending).substr(0, end + 4), frontName);
                    ok = SendAll(inner, head.text.data(), head.text.size());
                    pending.erase(0, end + 4);
                    bodyLeft = head.bodyLength;
                    // A chunked body has no length up front to count down, so everything after
                    // this head is copied untouched until the connection ends.
                    passThrough = head.chunked;
                }
            }
            if (!ok)
                break;
        }
    }
    shutdown(client, SHUT_RDWR);
    close(client);
    close(inner);
}

}  // namespace

std::string AcceptableTarget(const std::string& target) {
    std::string out;
    out.reserve(target.size());
    bool sawQuery = false;
    for (const char c : target) {
        if (c == '?' && sawQuery) {
            out += "%3F";
        } else if (c == ' ') {
            out += "%20";
        } else {
            sawQuery = sawQuery || c == '?';
            out += c;
        }
    }
    return out;
}

Front::~Front() {
    Stop();
}

// Returns the port really bound: with port 0 the system picks one, which getsockname reads back.
// On failure the socket is closed and -1 returned. The loopback test takes the top byte in host
// order, as in 0x7F000001 >> 24 = 127.
int Front::Bind(const std::string& address, int port) {
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return -1;
    const int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    // Loopback only: any other address is refused.
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127 ||
        bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_listenFd, 128) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
        return -1;
    }
    return ntohs(addr.sin_port);
}

void Front::Start(int innerPort) {
    m_innerPort = innerPort;
    if (pipe2(m_wakeFd, O_CLOEXEC) != 0)
        return;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

void Front::AcceptLoop() {
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        // The wait has no timeout, so a thread blocked here would not notice m_stopping; the byte
        // written by Stop wakes it.
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        if (!fds[0].revents)
            continue;
        const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::thread(Relay, client, m_innerPort, m_name).detach();
    }
}

void Front::Stop() {
    // exchange lets only the first caller do the work, so the destructor's call after an explicit
    // Stop returns at once.
    if (m_stopping.exchange(true))
        return;
    if (m_wakeFd[1] >= 0) {
        const char x = 1;
        (void)!write(m_wakeFd[1], &x, 1);
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // Descriptors are closed only after the join, since the accept thread polls them until it
    // ends; a number freed earlier could be reused by another open.
    for (int& fd : m_wakeFd) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    if (m_listenFd >= 0)
        close(m_listenFd);
    m_listenFd = -1;
}

}  // namespace gamesim
