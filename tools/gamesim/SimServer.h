// The emulator's HTTP side: one server that plays the five cities, each on a loopback address of
// its own, and the program's home site with the other outside sites on 127.0.0.1. It records
// every request, answers the control paths under /_sim/ on every host, and puts the faults and
// the latency a test asked for in the way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Front.h"
#include "Game.h"
#include "RequestLog.h"
#include "World.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace gamesim {

// Every request waits ms ± jitterMs (evenly spread) before the emulator takes it in, as if it
// had travelled that long.
struct Latency {
    int ms = 0;
    int jitterMs = 0;
};
// "MS" or "MS:JITTER", both whole milliseconds, the jitter at most MS.
[[nodiscard]] std::optional<Latency> ParseLatency(std::string_view text);

class SimServer {
public:
    SimServer(std::vector<Account> accounts, bool quiet, Latency latency = {});
    ~SimServer();
    // The chat frame loads again this long after each chat page (0: never).
    void SetChatRefresh(int ms) { m_game.SetChatRefresh(ms); }
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds the outside sites on 127.0.0.1:port (0 = any free port) and every city on
    // 127.0.0.2 … 127.0.0.6, on the same port where it is free; returns the sites' port, or -1.
    int Bind(int port);
    // Serves until Stop(); returns false when the server could not run.
    bool Run();
    void Stop();

    // "http://127.0.0.1:PORT"
    [[nodiscard]] std::string SitesOrigin() const;
    // "http://127.0.0.3:PORT/angelscity/"
    [[nodiscard]] std::string CityBaseUrl(const std::string& city) const;
    // The program's settings.ini pointing every city and site at this emulator.
    [[nodiscard]] std::string SettingsIni() const;

private:
    struct Host {
        std::string city;  // empty: the outside sites
        std::string address;
        int port = -1;
        std::unique_ptr<Front> front;
        [[nodiscard]] std::string Origin() const;
    };

    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const std::string& path, const std::string& query, httplib::Response& res);
    Answer Route(const Host& host, const std::string& path, const std::string& query,
                 const httplib::Request& req);
    Answer SiteAnswer(const std::string& path, const std::string& query);
    // Puts the fault in the request's way; true when the request is to be answered after it.
    bool ApplyFault(const Fault& f, long long number, const std::string& dropKey,
                    const httplib::Request& req, httplib::Response& res);
    // A dropped request the client sends again is dropped again but counted on its first record.
    bool DropRepeated(const std::string& dropKey, const httplib::Request& req);
    void WaitLatency();
    // Waits ms (forever: -1) unless the server stops or, with `untilFaultsChange`, the faults
    // are changed; false when the wait was cut short.
    bool Pause(int ms, bool untilFaultsChange = false);
    const Host* HostNamed(const std::string& name) const;

    std::unique_ptr<httplib::Server> m_server;
    int m_innerPort = -1;
    bool m_quiet;
    Latency m_latency;
    std::vector<Host> m_hosts;  // the outside sites first, then the cities

    Game m_game;
    RequestLog m_log;
    FaultTable m_faults;

    std::mutex m_waitMutex;  // guards the three below
    std::condition_variable m_waitCv;
    bool m_stopping = false;
    long long m_faultEpoch = 0;

    std::mutex m_avatarMutex;
    std::map<std::string, std::string> m_avatarFragments;  // code -> a test's fragment, UTF-8

    std::mutex m_dropMutex;
    struct Dropped {
        long long number;
        std::chrono::steady_clock::time_point at;
    };
    std::map<std::string, Dropped> m_dropped;
};

}  // namespace gamesim
