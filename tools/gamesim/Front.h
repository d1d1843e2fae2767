// The emulator's listening side. The HTTP library refuses a request target with a second "?",
// but the program sends exactly that to the log analyzers ("logs/?bkurl=" + a game URL with its
// own query), as a browser does. The front accepts on 127.0.0.1, passes each connection to the
// HTTP server on an inner loopback port, and on the way escapes a later "?" (and blanks) of each
// request target, adding the target as received in the header "X-Gamesim-Target". Each host the
// emulator plays (a city, or the outside sites) has a front of its own on its own loopback address;
// the front names itself to the server in the header "X-Gamesim-Front".
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace gamesim {

inline constexpr const char* kTargetHeader = "X-Gamesim-Target";
inline constexpr const char* kFrontHeader = "X-Gamesim-Front";

// The request target the HTTP library accepts: blanks and every "?" after the first escaped.
[[nodiscard]] std::string AcceptableTarget(const std::string& target);

class Front {
public:
    // `name` goes into every request passed on, in kFrontHeader.
    explicit Front(std::string name) : m_name(std::move(name)) {}
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Binds address:port (a loopback address; port 0: any free port); returns the port or -1.
    int Bind(const std::string& address, int port);
    // Starts accepting; each connection is forwarded to 127.0.0.1:innerPort.
    void Start(int innerPort);
    void Stop();

private:
    void AcceptLoop();

    std::string m_name;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    int m_innerPort = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
};

}  // namespace gamesim
