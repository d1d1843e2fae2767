// What reached the emulator, in arrival order, and the faults a test asked for.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamesim {

struct RecordedRequest {
    long long number = 0;  // arrival order, from 1
    std::string method;
    std::string path;      // as received, "//" and the city prefix included (raw bytes)
    std::string normPath;  // repeated slashes folded
    std::string query;     // raw, without "?"
    std::string body;      // raw
    std::string cookie;
    std::string contentType;
};

class RequestLog {
public:
    // Stores the request and returns its arrival number.
    long long Add(RecordedRequest r);
    void Clear();
    [[nodiscard]] nlohmann::json ToJson() const;

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_list;
    long long m_next = 1;
};

struct Fault {
    int delayMs = 0;
    int status = 0;  // 0: answer normally
    bool drop = false;
};

class FaultTable {
public:
    void Set(const std::string& normPath, Fault f);
    void Clear();
    void Clear(const std::string& normPath);
    [[nodiscard]] std::optional<Fault> For(const std::string& normPath) const;
    [[nodiscard]] nlohmann::json ToJson() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

}  // namespace gamesim
