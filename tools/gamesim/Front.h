// The emulator's listening side. The HTTP library refuses a request target with a second "?",
// but the program sends exactly that to the log analyzers ("logs/?bkurl=" + a game URL with its
// own query), as a browser does. The front accepts on 127.0.0.1, passes each connection to the
// HTTP server on an inner loopback port, and on the way escapes a later "?" (and blanks) of each
// request target, adding the target as received in the header "X-Gamesim-Target".
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace gamesim {

inline constexpr const char* kTargetHeader = "X-Gamesim-Target";

// The request target the HTTP library accepts: blanks and every "?" after the first escaped.
[[nodiscard]] std::string AcceptableTarget(const std::string& target);

class Front {
public:
    Front() = default;
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Binds 127.0.0.1:port (0: any free port); returns the port or -1.
    int Bind(int port);
    // Starts accepting; each connection is forwarded to 127.0.0.1:innerPort.
    void Start(int innerPort);
    void Stop();

private:
    void AcceptLoop();

    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    int m_innerPort = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
};

}  // namespace gamesim
