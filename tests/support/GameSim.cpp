/*
 * Starts the emulator with pipes on its stdin and stdout, learns the port and the city addresses
 * from the lines it prints, and then reaches it over HTTP. Url() picks the host for a path,
 * Transfer() does one blocking exchange, and Control() adds the rule that a control path must
 * answer 200 with JSON. The constructor returns only once the hosts are known, so the other
 * methods need no waiting of their own. Stop() closes the pipes and reaps the child, both at the
 * end and after an incomplete start.
 */
#include "support/GameSim.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "common/Cp1251.h"
#include "common/Text.h"

extern char** environ;

namespace {

// The environment wins over the path built in. The last resort is a bare name, which posix_spawn
// takes relative to the working directory, as it does not search PATH.
std::string DefaultExecutable() {
    if (const char* dir = std::getenv("VARSEL_BIN_DIR"); dir && *dir)
        return std::string(dir) + "/gamesim";
#ifdef VARSEL_GAMESIM_PATH
    return VARSEL_GAMESIM_PATH;
#else
    return "gamesim";
#endif
}

// libcurl hands over data in pieces without a closing NUL, so each is appended by length.
// Returning any other count than the one received would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

GameSim::Reply Transfer(const std::string& url, const std::string* body, std::string_view cookie,
                        long timeoutMs, std::string_view contentType = {}) {
    // A local static runs the global set-up once, before the first handle is made, even when
    // several threads arrive together.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    GameSim::Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = "curl_easy_init failed";
        return reply;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    // A string_view need not end in NUL, but curl expects a C string here.
    const std::string cookieText(cookie);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // the emulator is on loopback, never behind one
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Connecting gets at most 3 seconds of the total: a limit of 5000 gives 3000, a limit of 1000
    // stays 1000.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 3000L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    // Redirects are not followed, so a 302 comes back with its own headers; Login() depends on
    // that.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    if (!cookieText.empty())
        curl_easy_setopt(curl, CURLOPT_COOKIE, cookieText.c_str());
    curl_slist* headers = nullptr;
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so `body` must outlive curl_easy_perform. The explicit size
        // lets it hold NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        if (!contentType.empty()) {
            headers =
                curl_slist_append(headers, ("Content-Type: " + std::string(contentType)).c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
    }
    const CURLcode rc = curl_easy_perform(curl);
    // The header list is in use until the transfer ends, so it is freed only now; a null list is
    // fine.
    curl_slist_free_all(headers);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    } else {
        // The buffer has the more detailed message but may be left empty, hence the general text
        // as fallback. The status stays 0.
        reply.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    }
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace

std::string GameSim::Reply::Header(std::string_view name) const {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    // The colon is part of the match, so "Set-Cookie" does not find "Set-Cookie2". With
    // "Location", the line "location: /x" yields "/x". The first match wins, and an absent header
    // looks the same as an empty one.
    const std::string want = lower(std::string(name)) + ":";
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lower(line.substr(0, want.size())) == want) {
            std::string v = line.substr(want.size());
            while (!v.empty() && v.front() == ' ')
                v.erase(0, 1);
            return v;
        }
        start = end + 1;
    }
    return {};
}

GameSim::GameSim() : GameSim(Options{}) {}

GameSim::GameSim(Options options) {
    const std::string exe = options.executable.empty() ? DefaultExecutable() : options.executable;
    const char* env = std::getenv("GAMESIM_VERBOSE");
    const bool verbose = options.verbose || (env && std::string(env) == "1");

    // Port 0 lets the system choose a free port, so tests can run side by side. With --exit-on-eof
    // the child also ends when the test process dies, because its stdin pipe then closes.
    std::vector<std::string> args = {exe, "--port", "0", "--exit-on-eof"};
    if (!verbose)
        args.push_back("--quiet");
    std::string latency = options.latency;
    // The environment counts only when the test set no latency itself.
    if (const char* l = std::getenv("GAMESIM_LATENCY"); latency.empty() && l && *l)
        latency = l;
    if (!latency.empty()) {
        args.push_back("--latency");
        args.push_back(latency);
    }
    args.push_back("--chat-refresh");
    args.push_back(std::to_string(options.chatRefreshMs));
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // These pointers lead into the strings of `args`, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; holding the write end of its
    // own stdin, it would never see the end of input. The dup2 copies below lose the flag and so
    // survive.
    if (pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("GameSim: pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("GameSim: pipe failed");
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    const int rc = posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The child has its own copies. Keeping out[1] open here would hide the end of its output from
    // the read loop.
    close(in[0]);
    close(out[1]);
    m_stdinFd = in[1];
    m_stdoutFd = out[0];
    // posix_spawn returns the error number. The destructor does not run for a constructor that
    // throws, so the pipes are closed by hand.
    if (rc != 0) {
        m_pid = -1;
        close(m_stdinFd);
        close(m_stdoutFd);
        throw std::runtime_error("GameSim: cannot start " + exe);
    }

    // "gamesim listening on 127.0.0.1:PORT", then "gamesim city KEY BASEURL" for each city.
    std::string said;
    // One deadline covers the whole start, however many reads the lines take.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
    // Six lines are one for the port and five for the cities. A time-out, an error or the end of
    // output just leaves the loop; the check after parsing decides.
    while (text::CountOf(said, "\n") < 6) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_stdoutFd, POLLIN, 0};
        // The test of `left` comes first because poll takes a negative time-out as waiting without
        // limit.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[512];
        const ssize_t n = read(m_stdoutFd, buf, sizeof buf);
        if (n <= 0)
            break;
        said.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    // Only lines closed by a newline are parsed, so a half-read address is never stored.
    for (std::size_t end; (end = said.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = said.substr(start, end - start);
        constexpr std::string_view kListening = "gamesim listening on 127.0.0.1:";
        constexpr std::string_view kCity = "gamesim city ";
        if (line.rfind(kListening, 0) == 0) {
            m_port = std::atoi(line.c_str() + kListening.size());
        } else if (line.rfind(kCity, 0) == 0) {
            const auto blank = line.find(' ', kCity.size());
            if (blank != std::string::npos)
                m_cityBase[line.substr(kCity.size(), blank - kCity.size())] =
                    line.substr(blank + 1);
        }
    }
    if (m_port <= 0 || m_cityBase.size() < 5) {
        // Called here because the destructor will not run after the throw.
        Stop();
        throw std::runtime_error("GameSim: " + exe + " did not report its hosts");
    }
}

GameSim::~GameSim() {
    Stop();
}

// Each member is reset once released, so a second call does nothing and no signal goes to a
// process number already reaped.
void GameSim::Stop() {
    if (m_stdinFd >= 0)
        close(m_stdinFd);  // --exit-on-eof: the emulator stops by itself
    m_stdinFd = -1;
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // Polls up to 100 times, 20 ms apart, about two seconds. After that SIGKILL cannot be
        // ignored, so the blocking wait that follows it ends.
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (m_stdoutFd >= 0)
        close(m_stdoutFd);
    m_stdoutFd = -1;
}

std::string GameSim::Origin() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string GameSim::BaseUrl(std::string_view cityKey) const {
    const auto it = m_cityBase.find(cityKey);
    // An unknown key gives a path on Origin() instead of an error.
    return it == m_cityBase.end() ? Origin() + "/" + std::string(cityKey) + "/" : it->second;
}

std::string GameSim::CityOrigin(std::string_view cityKey) const {
    const std::string base = BaseUrl(cityKey);
    return base.substr(0, base.find('/', base.find("//") + 2));
}

std::string GameSim::CityHost(std::string_view cityKey) const {
    const std::string origin = CityOrigin(cityKey);
    return origin.substr(origin.find("//") + 2);
}

std::string GameSim::Url(std::string_view pathOrUrl) const {
    const std::string p(pathOrUrl);
    if (p.rfind("http://", 0) == 0)
        return p;
    // Finds the first path segment, past leading slashes and up to "/" or "?":
    // "//angelscity/main.pl?a=1" gives "angelscity". The slashes stay in the result, so a test can
    // send them repeated.
    std::size_t from = p.find_first_not_of('/');
    const std::string first = from == std::string::npos
                                  ? std::string()
                                  : p.substr(from, p.find_first_of("/?", from) - from);
    if (m_cityBase.count(first) != 0)
        return CityOrigin(first) + p;
    return Origin() + p;
}

std::string GameSim::HomeUrl() const {
    return Origin() + "/home";
}
std::string GameSim::ForumBoardUrl() const {
    return Origin() + "/forumboard";
}
std::string GameSim::ClanUrl() const {
    return Origin() + "/clan";
}
std::string GameSim::ShopUrl() const {
    return Origin() + "/shop";
}
std::string GameSim::ExpTableUrl() const {
    return Origin() + "/exptable";
}
std::string GameSim::ShUrl() const {
    return Origin() + "/sh/";
}
std::string GameSim::DarclanUrl() const {
    return Origin() + "/darclan/";
}

nlohmann::json GameSim::Control(std::string_view pathAndQuery) const {
    const Reply r = Get(pathAndQuery);
    // Failing loudly here keeps a test from going on with a fault or reset that never took effect.
    // The message has curl's error, or the status if the transfer itself worked.
    if (r.status != 200)
        throw std::runtime_error("GameSim: " + std::string(pathAndQuery) + " failed: " +
                                 (r.error.empty() ? std::to_string(r.status) : r.error));
    return nlohmann::json::parse(r.body);
}

nlohmann::json GameSim::Requests() const {
    return Control("/_sim/requests");
}

std::vector<nlohmann::json> GameSim::RequestsTo(std::string_view normPath) const {
    std::vector<nlohmann::json> out;
    // Fetches the whole record anew on each call, so the result is a snapshot; matches are copied
    // out of the temporary.
    for (const auto& r : Requests())
        if (r["normPath"] == normPath)
            out.push_back(r);
    return out;
}

void GameSim::Reset(bool world) const {
    (void)Control(world ? "/_sim/reset?world=1" : "/_sim/reset");
}

nlohmann::json GameSim::World() const {
    return Control("/_sim/world");
}

void GameSim::Fault(std::string_view path, int delayMs, int status, bool drop) const {
    // The key goes from UTF-8 to Windows-1251 before encoding, as do the texts of the other
    // control calls. Defaults are sent too, as zeros.
    std::string q = "/_sim/fault?path=" + text::PercentEncode(cp1251::FromUtf8(path)) +
                    "&delay=" + std::to_string(delayMs) + "&status=" + std::to_string(status) +
                    "&drop=" + (drop ? "1" : "0");
    (void)Control(q);
}

void GameSim::Stall(std::string_view path) const {
    (void)Control("/_sim/fault?path=" + text::PercentEncode(cp1251::FromUtf8(path)) + "&stall=1");
}

void GameSim::ClearFaults() const {
    (void)Control("/_sim/fault?clear=1");
}

void GameSim::AvatarFragment(std::string_view code, std::string_view utf8Fragment) const {
    (void)Control("/_sim/avatar?code=" + text::PercentEncode(cp1251::FromUtf8(code)) +
                  "&fragment=" + text::PercentEncode(cp1251::FromUtf8(utf8Fragment)));
}

void GameSim::Say(std::string_view login, std::string_view utf8Text, std::string_view to) const {
    std::string path = "/_sim/say?login=" + text::PercentEncode(cp1251::FromUtf8(login)) +
                       "&text=" + text::PercentEncode(cp1251::FromUtf8(utf8Text));
    if (!to.empty())
        path += "&to=" + text::PercentEncode(cp1251::FromUtf8(to));
    (void)Control(path);
}

GameSim::Reply GameSim::Get(std::string_view pathAndQuery, std::string_view cookie,
                            long timeoutMs) const {
    // The null body is what makes this a GET.
    return Transfer(Url(pathAndQuery), nullptr, cookie, timeoutMs);
}

GameSim::Reply GameSim::Post(std::string_view pathAndQuery, std::string_view body,
                             std::string_view cookie, long timeoutMs,
                             std::string_view contentType) const {
    // The copy keeps the bytes alive for the transfer. Even an empty body is a POST, since its
    // pointer is not null.
    const std::string b(body);
    return Transfer(Url(pathAndQuery), &b, cookie, timeoutMs, contentType);
}

std::string GameSim::Login(std::string_view login, std::string_view password) const {
    const std::string body = "login=" + text::PercentEncode(cp1251::FromUtf8(login)) +
                             "&psw=" + text::PercentEncode(cp1251::FromUtf8(password));
    Reply entered = Post("/capitalcity/enter.pl", body);
    const std::string handOver = entered.Header("Location");
    // A failed transfer has status 0 and so also ends as an empty text, like a refused login.
    if (entered.status != 302 || handOver.empty())
        return {};
    // A character of another city is handed over to that city's host.
    if (entered.Header("Set-Cookie").empty())
        entered = Get(handOver);
    // Checked after both routes: the capital's own answer when it set the cookie, else the answer
    // of the city host.
    const std::string cookie = entered.Header("Set-Cookie");
    if (entered.status != 302 || cookie.empty())
        return {};
    // Drops the attributes: "gsid=abc; path=/" becomes "gsid=abc". Without a semicolon the whole
    // value stays.
    return cookie.substr(0, cookie.find(';'));
}
