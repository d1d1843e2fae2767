// What reached the emulator, in arrival order, and the faults a test asked for.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamesim {

struct RecordedRequest {
    long long number = 0;  // arrival order, from 1
    std::string host;      // "127.0.0.2:PORT", the address the request came in on
    std::string city;      // the city that host plays; empty for the outside sites' host
    std::string method;
    std::string path;      // as received, "//" and the city prefix included (raw bytes)
    std::string normPath;  // repeated slashes folded
    std::string query;     // raw, without "?"
    std::string body;      // raw
    std::string cookie;
    std::string contentType;
    std::string cacheControl;   // the Cache-Control header as sent
    bool noCache = false;       // Cache-Control or Pragma asked for "no-cache"
    std::string fault;          // the fault that met it: "delay", "status", "drop", "stall"
    int retries = 0;            // a dropped request the client sent again (not recorded again)
    std::string refused;        // why the game refused it; empty when it was served
    long long atMs = 0;         // taken in, in ms since the log began
    long long answeredMs = -1;  // its answer made (written right after); -1: none (yet)
};

class RequestLog {
public:
    // Stores the request, stamped with its arrival time, and returns its arrival number.
    long long Add(RecordedRequest r);
    void SetAnswered(long long number);
    void SetRefused(long long number, const std::string& reason);
    void SetFault(long long number, const std::string& fault);
    void AddRetry(long long number);
    void Clear();
    [[nodiscard]] nlohmann::json ToJson() const;

private:
    RecordedRequest* Find(long long number);  // caller holds the lock

    [[nodiscard]] long long NowMs() const;

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_list;
    long long m_next = 1;
};

struct Fault {
    int delayMs = 0;
    int status = 0;  // 0: answer normally
    bool drop = false;
    bool stall = false;  // take the request in and never answer
};

// Faults by path: "/capitalcity/inf.pl" meets that path whatever its query; a key ending in "*"
// meets every request whose path, "?" and query start with the rest ("/capitalcity/i/*",
// "/capitalcity/inf.pl?short=1*"); the query is compared as sent and percent-decoded, so
// "/capitalcity/inf.pl?short=1&login=Мирана*" meets the escaped request too. An exact key wins
// over a pattern, a longer pattern over a shorter one.
class FaultTable {
public:
    void Set(const std::string& key, Fault f);
    void Clear();
    void Clear(const std::string& key);
    [[nodiscard]] std::optional<Fault> For(const std::string& normPath,
                                           const std::string& query) const;
    [[nodiscard]] nlohmann::json ToJson() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

}  // namespace gamesim
