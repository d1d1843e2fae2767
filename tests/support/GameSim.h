// Runs the game emulator (bin/gamesim) as a child process for a test and talks to it.
//
//   GameSim sim;                                    // starts "gamesim --port 0", waits for it
//   program.SetCityBase("capitalcity", sim.BaseUrl("capitalcity"));
//   ... drive the program ...
//   auto reqs = sim.Requests();                     // every request that reached the server
//   EXPECT_EQ(reqs[0]["normPath"], "/capitalcity/enter.pl");
//
// Each city has a host of its own (BaseUrl); the outside sites and the control paths live on
// Origin(). GAMESIM_LATENCY=MS[:JITTER] in the environment starts the emulator with that latency.
// Qt-free; HTTP through libcurl with time-outs. Throws std::runtime_error when the emulator
// cannot be started or a control request fails. The destructor ends the child.
#pragma once

#include <sys/types.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

class GameSim {
public:
    struct Options {
        std::vector<std::string> extraArgs;  // e.g. {"--accounts", path}
        std::string latency;                 // "MS[:JITTER]"; empty: $GAMESIM_LATENCY, if set
        std::string executable;              // empty: $VARSEL_BIN_DIR/gamesim, else the built one
        int startTimeoutMs = 10000;
        bool verbose = false;   // let the emulator log requests on stderr (also GAMESIM_VERBOSE=1)
        int chatRefreshMs = 0;  // the chat frame's period of loading again; 0: it does not
    };

    struct Reply {
        long status = 0;      // 0 when the transfer failed
        std::string body;     // raw bytes (pages are Windows-1251)
        std::string headers;  // raw header block
        std::string error;    // curl's message when the transfer failed
        [[nodiscard]] std::string Header(std::string_view name) const;  // case-insensitive
    };

    GameSim();
    explicit GameSim(Options options);
    ~GameSim();
    GameSim(const GameSim&) = delete;
    GameSim& operator=(const GameSim&) = delete;

    [[nodiscard]] int Port() const { return m_port; }
    // The outside sites' host: "http://127.0.0.1:PORT"
    [[nodiscard]] std::string Origin() const;
    // The city's host and path: "http://127.0.0.3:PORT/angelscity/" (ends with "/")
    [[nodiscard]] std::string BaseUrl(std::string_view cityKey = "capitalcity") const;
    // The city's host alone: "http://127.0.0.3:PORT"
    [[nodiscard]] std::string CityOrigin(std::string_view cityKey) const;
    // "host:port" as the record's "host" field has it.
    [[nodiscard]] std::string CityHost(std::string_view cityKey) const;
    // A path ("/angelscity/main.pl", "/home/varsel/") on the host that serves it: a city's path
    // on the city's host, any other on Origin(). An absolute URL is returned as it is.
    [[nodiscard]] std::string Url(std::string_view pathOrUrl) const;
    // The outside sites' base URLs, in the form the program's settings take.
    [[nodiscard]] std::string HomeUrl() const;        // ".../home" (paths "/varsel/", ...)
    [[nodiscard]] std::string ForumBoardUrl() const;  // ".../forumboard"
    [[nodiscard]] std::string ClanUrl() const;        // ".../clan"
    [[nodiscard]] std::string ShopUrl() const;        // ".../shop"
    [[nodiscard]] std::string ExpTableUrl() const;    // ".../exptable"
    [[nodiscard]] std::string ShUrl() const;          // ".../sh/" (ends with "/")
    [[nodiscard]] std::string DarclanUrl() const;     // ".../darclan/" (ends with "/")

    // The request record, oldest first; see tools/gamesim for the fields.
    [[nodiscard]] nlohmann::json Requests() const;
    // Requests whose normalised path (repeated slashes folded) equals `normPath`.
    [[nodiscard]] std::vector<nlohmann::json> RequestsTo(std::string_view normPath) const;
    // Clears the record; with `world` also puts the world back to its start.
    void Reset(bool world = false) const;
    [[nodiscard]] nlohmann::json World() const;
    // A fault on one path (e.g. "/capitalcity/inf.pl"), or on every request whose path and query
    // start with a key ending in "*" ("/capitalcity/i/*"): delay the answer, answer `status`, or
    // close the connection without an answer (recorded once, however often the client retries).
    // Replaces an earlier fault on that key.
    void Fault(std::string_view path, int delayMs = 0, int status = 0, bool drop = false) const;
    // Takes the requests in and never answers, until the faults change or the emulator stops.
    void Stall(std::string_view path) const;
    void ClearFaults() const;
    // The home site answers the avatar `code`'s fragment with `utf8Fragment` from now on.
    void AvatarFragment(std::string_view code, std::string_view utf8Fragment) const;
    // `login` says `utf8Text` in its room, or privately to `to` when that is given.
    void Say(std::string_view login, std::string_view utf8Text, std::string_view to = {}) const;

    // Plain requests to the emulator; `pathAndQuery` starts with "/" (sent where Url() says) or is
    // an absolute URL. `cookie` is sent as the Cookie header when not empty. A post is a form
    // post unless `contentType` says otherwise.
    [[nodiscard]] Reply Get(std::string_view pathAndQuery, std::string_view cookie = {},
                            long timeoutMs = 5000) const;
    [[nodiscard]] Reply Post(std::string_view pathAndQuery, std::string_view body,
                             std::string_view cookie = {}, long timeoutMs = 5000,
                             std::string_view contentType = {}) const;
    // Logs in through the capital's enter.pl and follows the hand-over to the character's city
    // host; returns "gsid=..." for the Cookie header on that host, or an empty text when the
    // game refused the login.
    [[nodiscard]] std::string Login(std::string_view login, std::string_view password) const;

private:
    void Stop();
    [[nodiscard]] nlohmann::json Control(std::string_view pathAndQuery) const;

    pid_t m_pid = -1;
    int m_stdinFd = -1;
    int m_stdoutFd = -1;
    int m_port = 0;
    std::map<std::string, std::string, std::less<>> m_cityBase;  // key -> base URL
};
