// The emulator's HTTP side: one server on 127.0.0.1 that plays the five cities, the program's
// home site and the other outside sites, records every request and answers the control paths
// under /_sim/.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Front.h"
#include "RequestLog.h"
#include "World.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace gamesim {

class SimServer {
public:
    SimServer(std::vector<Account> accounts, bool quiet);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds 127.0.0.1:port (0 = any free port); returns the port, or -1 when binding failed.
    int Bind(int port);
    // Serves until Stop(); returns false when the server could not run.
    bool Run();
    void Stop();

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const std::string& path, const std::string& query, httplib::Response& res);
    void HandleGame(const std::string& city, const std::string& script, const std::string& query,
                    const httplib::Request& req, httplib::Response& res);
    void HandleSite(const std::string& path, const std::string& query, httplib::Response& res);
    Character* SessionCharacter(const httplib::Request& req);

    std::unique_ptr<httplib::Server> m_server;
    Front m_front;
    int m_innerPort = -1;
    bool m_quiet;
    std::string m_origin;  // "http://127.0.0.1:PORT"

    std::mutex m_worldMutex;  // guards m_world and m_sessions
    World m_world;
    std::map<std::string, std::string> m_sessions;  // session id -> character name

    RequestLog m_log;
    FaultTable m_faults;
};

}  // namespace gamesim
