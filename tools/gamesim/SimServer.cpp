/*
 * Plays the game's cities and the outside sites on loopback addresses. Bind gives each Host a port
 * through its Front, and Run starts the fronts, which lead to one inner HTTP server whose pool
 * threads call Handle. Paths under "/_sim/" steer the emulator; other requests pass through
 * latency, fault lookup, the log, ApplyFault, Route and Send, in that order. Bind must succeed
 * before Run, and Stop has to come from another thread, as Run blocks. Waiting, dropped requests
 * and avatar fragments each have their own mutex.
 */
#include "SimServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <httplib.h>

#include "Form.h"
#include "Pages.h"
#include "common/Cp1251.h"

namespace gamesim {

namespace {

constexpr const char* kSitesHost = "sites";
// The same request again within this time after it was dropped is the client retrying it.
constexpr auto kRetryWindow = std::chrono::seconds(30);

// Leaves out a slash that follows a kept slash: "//capitalcity///inf.pl" becomes
// "/capitalcity/inf.pl".
std::string FoldSlashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path)
        if (!(c == '/' && !out.empty() && out.back() == '/'))
            out += c;
    return out;
}

// A fault key: the path part folded like a request path, a query part as it is.
std::string FaultKey(const std::string& utf8) {
    // Only the part before "?" is folded, since double slashes in a query can belong to a value
    // such as an address.
    const auto q = utf8.find('?');
    const std::string path = FoldSlashes(utf8.substr(0, q));
    return cp1251::FromUtf8(q == std::string::npos ? path : path + utf8.substr(q));
}

// "/home/bk/news/" and "/home/bk/news" name the same page.
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

bool HasNoCache(const std::string& header) {
    std::string lower = header;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("no-cache") != std::string::npos;
}

const char* CacheHeader(Caching c) {
    switch (c) {
        case Caching::Page:
            return "max-age=60";
        case Caching::Static:
            return "max-age=86400";
        case Caching::None:
            break;
    }
    return "no-store";
}

void Send(const Answer& a, httplib::Response& res) {
    res.status = a.status;
    res.set_header("Cache-Control", CacheHeader(a.caching));
    for (const auto& [name, value] : a.headers)
        res.set_header(name, value);
    // Text is held as UTF-8 and leaves as Windows-1251; bytes go out unchanged and win when both
    // are filled.
    res.set_content(a.bytes.empty() ? cp1251::FromUtf8(a.text) : a.bytes, a.contentType);
}

void Json(httplib::Response& res, const nlohmann::json& j, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // With `replace`, invalid UTF-8 becomes a substitute character; the default handler would
    // throw in the middle of the request.
    res.set_content(j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

// The server library keeps the connection's socket to itself; it is found by its two ports and
// shut down, so the client sees the connection close without any answer.
void DropConnection(const httplib::Request& req) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == dirfd(dir))
            continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0)
            continue;
        // Own port against local, peer's against remote: the other end of the same loopback
        // connection has the two swapped and does not match. shutdown leaves the descriptor open
        // because the library still owns it; closing it here could free its number for another
        // connection while the library goes on using it.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

int RandomDelay(const Latency& l) {
    static std::mutex m;
    static std::mt19937 gen{std::random_device{}()};
    if (l.jitterMs <= 0)
        return l.ms;
    // A delay of 300 with jitter 100 gives 200 to 400, both ends included. Drawing a number
    // changes the generator, which the worker threads share, hence the lock.
    std::lock_guard lock(m);
    return l.ms + std::uniform_int_distribution<int>(-l.jitterMs, l.jitterMs)(gen);
}

}  // namespace

// "300:100" means 300 ms give or take 100, "300" a fixed delay. A jitter above the delay is
// refused because it could make the wait negative, and the limit of 60000 keeps both casts to int
// in range.
std::optional<Latency> ParseLatency(std::string_view text) {
    const auto colon = text.find(':');
    const long long ms = WholeNumber(text.substr(0, colon), -1);
    const long long jitter =
        colon == std::string_view::npos ? 0 : WholeNumber(text.substr(colon + 1), -1);
    if (ms < 0 || ms > 60000 || jitter < 0 || jitter > ms)
        return std::nullopt;
    return Latency{static_cast<int>(ms), static_cast<int>(jitter)};
}

std::string SimServer::Host::Origin() const {
    return "http://" + address + ":" + std::to_string(port);
}

SimServer::SimServer(std::vector<Account> accounts, bool quiet, Latency latency)
    : m_server(std::make_unique<httplib::Server>()),
      m_quiet(quiet),
      m_latency(latency),
      m_game(std::move(accounts)) {
    // Keep-alive connections of a browser hold a worker each; leave room for delayed answers.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    m_server->set_keep_alive_timeout(2);
    m_server->set_read_timeout(5);
    m_server->set_write_timeout(5);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    // Unlike ".", this class also matches line breaks, so a path with an escaped one still reaches
    // Handle.
    const std::string any = "[\\s\\S]*";
    m_server->Get(any, handler);
    m_server->Post(any, handler);
    m_server->Put(any, handler);
    m_server->Delete(any, handler);
    m_server->Patch(any, handler);
    m_server->Options(any, handler);

    m_hosts.push_back({"", "127.0.0.1", -1, std::make_unique<Front>(kSitesHost)});
    int address = 2;
    for (const char* city : kCityKeys)
        m_hosts.push_back(
            {city, "127.0.0." + std::to_string(address++), -1, std::make_unique<Front>(city)});
}

SimServer::~SimServer() = default;

int SimServer::Bind(int port) {
    m_innerPort = m_server->bind_to_any_port("127.0.0.1");
    if (m_innerPort <= 0)
        return -1;
    Host& sites = m_hosts.front();
    sites.port = sites.front->Bind(sites.address, port);
    if (sites.port <= 0)
        return -1;
    for (Host& h : m_hosts) {
        if (h.port > 0)
            continue;
        // The sites' port where it is free on the city's address, else any; a machine that
        // routes only 127.0.0.1 gets every city there on a port of its own.
        h.port = h.front->Bind(h.address, sites.port);
        if (h.port <= 0)
            h.port = h.front->Bind(h.address, 0);
        if (h.port <= 0) {
            h.address = "127.0.0.1";
            h.port = h.front->Bind(h.address, 0);
        }
        if (h.port <= 0)
            return -1;
        m_game.SetCityOrigin(h.city, h.Origin());
    }
    return sites.port;
}

// The fronts start first because listen_after_bind returns only when the server ends.
bool SimServer::Run() {
    for (Host& h : m_hosts)
        h.front->Start(m_innerPort);
    return m_server->listen_after_bind();
}

void SimServer::Stop() {
    {
        // Set under the mutex, so a thread in Pause cannot check the flag, miss the notify and
        // sleep on. Waiters are woken before the servers stop, since a stalled request would
        // otherwise keep its pool thread busy and hold up the shutdown.
        std::lock_guard lock(m_waitMutex);
        m_stopping = true;
    }
    m_waitCv.notify_all();  // delays and stalled answers end now
    for (Host& h : m_hosts)
        h.front->Stop();
    m_server->stop();
}

std::string SimServer::SitesOrigin() const {
    return m_hosts.front().Origin();
}

std::string SimServer::CityBaseUrl(const std::string& city) const {
    // An empty name would match the sites' entry, so it is ruled out and gives an empty string, as
    // an unknown city does.
    for (const Host& h : m_hosts)
        if (h.city == city && !city.empty())
            return h.Origin() + "/" + city + "/";
    return {};
}

std::string SimServer::SettingsIni() const {
    // Needs the ports from Bind; before it the addresses would carry -1. The paths written here
    // have to agree with those SiteAnswer compares against.
    const std::string o = SitesOrigin();
    std::string ini = "[cities]\n";
    for (const char* city : kCityKeys)
        ini += std::string(city) + "=" + CityBaseUrl(city) + "\n";
    ini += "\n[sites]\nhome=" + o + "/home\nforumBoard=" + o + "/forumboard\nclan=" + o +
           "/clan\nclanName=Varsel\nshop=" + o + "/shop\nexpTable=" + o + "/exptable\n";
    ini += "\n[analyzers]\nsh=" + o + "/sh/\ndarclan=" + o + "/darclan/\n";
    return ini;
}

const SimServer::Host* SimServer::HostNamed(const std::string& name) const {
    for (const Host& h : m_hosts)
        if ((h.city.empty() ? std::string(kSitesHost) : h.city) == name)
            return &h;
    return nullptr;
}

// True when the full time passed, false when the wait was cut short by Stop or, if asked for, by a
// change of faults. A negative ms waits for such an event alone, so it returns false whenever it
// returns. The epoch is taken under the lock, and any later increase counts as a change.
bool SimServer::Pause(int ms, bool untilFaultsChange) {
    std::unique_lock lock(m_waitMutex);
    const long long epoch = m_faultEpoch;
    const auto over = [&] { return m_stopping || (untilFaultsChange && m_faultEpoch != epoch); };
    if (ms < 0) {
        m_waitCv.wait(lock, over);
        return false;
    }
    return !m_waitCv.wait_for(lock, std::chrono::milliseconds(ms), over);
}

void SimServer::WaitLatency() {
    if (m_latency.ms > 0)
        Pause(std::max(0, RandomDelay(m_latency)));
}

void SimServer::Handle(const httplib::Request& req, httplib::Response& res) {
    // The target as the client sent it (the front escaped what the HTTP library refuses).
    const std::string target =
        req.has_header(kTargetHeader) ? req.get_header_value(kTargetHeader) : req.target;
    const auto q = target.find('?');
    const std::string rawPath = target.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    const std::string path = FoldSlashes(rawPath);

    if (path.starts_with("/_sim/")) {
        HandleControl(path, query, res);
        return;
    }
    const Host* host = HostNamed(req.get_header_value(kFrontHeader));
    if (!host) {  // came past the fronts
        res.status = 400;
        return;
    }
    // Comes before the request is logged, so atMs is the time after this wait.
    WaitLatency();

    const auto fault = m_faults.For(path, query);
    // A retry is known by the same host, method, target and body. It is looked for before logging,
    // so it raises the first record's count instead of adding a record.
    const std::string dropKey = host->Origin() + " " + req.method + " " + target + "\n" + req.body;
    if (fault && fault->drop && DropRepeated(dropKey, req))
        return;

    RecordedRequest rec;
    rec.host = host->address + ":" + std::to_string(host->port);
    rec.city = host->city;
    rec.method = req.method;
    rec.path = rawPath;
    rec.normPath = path;
    rec.query = query;
    rec.body = req.body;
    rec.cookie = req.get_header_value("Cookie");
    rec.contentType = req.get_header_value("Content-Type");
    rec.cacheControl = req.get_header_value("Cache-Control");
    rec.noCache = HasNoCache(rec.cacheControl) || HasNoCache(req.get_header_value("Pragma"));
    // Logged before the fault acts, so a dropped or stalled request is on record too, with
    // answeredMs left at -1.
    const long long n = m_log.Add(std::move(rec));
    if (!m_quiet)
        std::fprintf(stderr, "gamesim #%lld %s %s%s\n", n, req.method.c_str(),
                     host->Origin().c_str(), target.c_str());

    if (fault && !ApplyFault(*fault, n, dropKey, req, res))
        return;
    Answer a = Route(*host, path, query, req);
    if (!a.refused.empty())
        m_log.SetRefused(n, a.refused);
    if (fault)
        a.caching = Caching::None;  // a slow answer stays slow
    Send(a, res);
    m_log.SetAnswered(n);
}

// Returns true when Handle should go on to the normal answer, false when the request is finished
// here. A delay combines with what follows it, and the log keeps the last name set: delay 500 with
// status 503 waits half a second, sends the 503 page and is logged as "status". Of the others only
// the first one set acts, in the order stall, drop, status.
bool SimServer::ApplyFault(const Fault& f, long long number, const std::string& dropKey,
                           const httplib::Request& req, httplib::Response& res) {
    if (f.delayMs > 0) {
        m_log.SetFault(number, "delay");
        if (!Pause(f.delayMs)) {
            DropConnection(req);
            return false;
        }
    }
    if (f.stall) {
        m_log.SetFault(number, "stall");
        // A change to any key ends the stall, as the epoch counts for the whole table.
        Pause(-1, true);
        DropConnection(req);
        return false;
    }
    if (f.drop) {
        m_log.SetFault(number, "drop");
        {
            // Noted before the connection closes, because the client may send the request again at
            // once and another thread must then find it. Entries past the retry window are removed
            // here, so old ones do not pile up.
            std::lock_guard lock(m_dropMutex);
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(m_dropped,
                          [&](const auto& d) { return now - d.second.at > kRetryWindow; });
            m_dropped[dropKey] = {number, now};
        }
        DropConnection(req);
        res.status = 500;
        return false;
    }
    if (f.status > 0) {
        m_log.SetFault(number, "status");
        Send(PageAnswer(ErrorStatusPage(f.status), f.status), res);
        m_log.SetAnswered(number);
        return false;
    }
    return true;
}

bool SimServer::DropRepeated(const std::string& dropKey, const httplib::Request& req) {
    std::lock_guard lock(m_dropMutex);
    const auto it = m_dropped.find(dropKey);
    if (it == m_dropped.end() || std::chrono::steady_clock::now() - it->second.at > kRetryWindow)
        return false;
    // Each retry starts the window anew: after a drop at 0 s, retries at 20 s and 45 s both count,
    // the second being 25 s after the first. Counted from the drop alone, the one at 45 s would be
    // logged as a new request.
    it->second.at = std::chrono::steady_clock::now();
    m_log.AddRetry(it->second.number);
    if (!m_quiet)
        std::fprintf(stderr, "gamesim #%lld sent again, dropped again\n", it->second.number);
    DropConnection(req);
    return true;
}

Answer SimServer::Route(const Host& host, const std::string& path, const std::string& query,
                        const httplib::Request& req) {
    // For "/capitalcity/inf.pl" the second slash is at 12, so `first` is the 11 characters
    // "capitalcity" and the script is "inf.pl". Without a second slash the script is empty. City
    // paths go to the game with any method; the method check below is for the other paths.
    const auto second = path.find('/', 1);
    const std::string first =
        path.substr(1, second == std::string::npos ? std::string::npos : second - 1);
    if (IsCityKey(first)) {
        if (first != host.city)
            return Refusal(NotFoundPage(path), "another city's path", 404);
        GameRequest g;
        g.hostCity = host.city;
        g.script = second == std::string::npos ? std::string() : path.substr(second + 1);
        g.method = req.method;
        g.contentType = req.get_header_value("Content-Type");
        g.query = query;
        g.body = req.body;
        g.cookie = req.get_header_value("Cookie");
        return m_game.Serve(g);
    }
    // Root-relative images and encyclopedia links resolve on whatever host the page came from;
    // the rest of the paths are the outside sites', only ever fetched.
    if (req.method != "GET" && req.method != "HEAD") {
        Answer a = Refusal(MethodRefusalPage(405), "post to a page that is only fetched", 405);
        a.headers.emplace_back("Allow", "GET");
        return a;
    }
    if (path.starts_with("/i/"))
        return StaticAnswer(path);
    if (path.starts_with("/encicl/"))
        return PageAnswer(EncyclopediaPage(path.substr(8)));
    if (!host.city.empty())
        return path == "/" ? PageAnswer(CityStartPage(host.city))
                           : PageAnswer(NotFoundPage(path), 404);
    Answer a = SiteAnswer(path, query);
    // Overrides whatever SiteAnswer chose, static images included, so a repeated fetch comes back
    // to the server and into the log.
    a.caching = Caching::None;
    return a;
}

// Control requests get no latency or fault and are not logged. Parameters are read from the query
// alone, whatever the method.
void SimServer::HandleControl(const std::string& path, const std::string& query,
                              httplib::Response& res) {
    const Params p(ParseForm(query));
    const std::string what = WithoutTrailingSlash(path);
    if (what == "/_sim/requests") {
        Json(res, m_log.ToJson());
    } else if (what == "/_sim/reset") {
        m_log.Clear();
        {
            // Without this a request like one dropped before the reset would count as its retry:
            // dropped unrecorded, with a number the log no longer has. Faults and avatar fragments
            // outlast a reset.
            std::lock_guard lock(m_dropMutex);
            m_dropped.clear();
        }
        if (p.Get("world") == "1")
            m_game.Reset();
        Json(res, {{"ok", true}});
    } else if (what == "/_sim/fault") {
        if (p.Get("clear") == "1") {
            if (p.Has("path"))
                m_faults.Clear(FaultKey(p.Get("path")));
            else
                m_faults.Clear();
        } else if (!p.Get("path").empty()) {
            Fault f;
            f.delayMs = static_cast<int>(WholeNumber(p.Get("delay"), 0));
            f.status = static_cast<int>(WholeNumber(p.Get("status"), 0));
            f.drop = p.Get("drop") == "1";
            f.stall = p.Get("stall") == "1";
            m_faults.Set(FaultKey(p.Get("path")), f);
        } else {
            Json(res, {{"error", "path or clear=1 needed"}}, 400);
            return;
        }
        {
            // Raised after the table has changed, so a client let go from a stall meets the new
            // faults when it asks again. Requests turned down with 400 return earlier and end no
            // stall.
            std::lock_guard lock(m_waitMutex);
            ++m_faultEpoch;  // stalled answers of a changed fault table end
        }
        m_waitCv.notify_all();
        Json(res, m_faults.ToJson());
    } else if (what == "/_sim/avatar") {
        std::lock_guard lock(m_avatarMutex);
        if (p.Get("clear") == "1") {
            m_avatarFragments.clear();
        } else if (!p.Get("code").empty()) {
            m_avatarFragments[p.Get("code")] = p.Get("fragment");
        } else {
            Json(res, {{"error", "code or clear=1 needed"}}, 400);
            return;
        }
        Json(res, {{"ok", true}});
    } else if (what == "/_sim/say") {
        // A character says a line; `to` makes it private to that character.
        std::string text = p.Get("text");
        if (!p.Get("to").empty())
            text = "private [" + p.Get("to") + "] " + text;
        const std::string color = p.Has("color") ? p.Get("color") : std::string("Black");
        if (!m_game.SayAs(p.Get("login"), color, std::move(text))) {
            Json(res, {{"error", "no such character"}}, 404);
            return;
        }
        Json(res, {{"ok", true}});
    } else if (what == "/_sim/world") {
        Json(res, m_game.ToJson());
    } else if (what == "/_sim/hosts") {
        nlohmann::json cities = nlohmann::json::object();
        for (const char* city : kCityKeys)
            cities[city] = CityBaseUrl(city);
        Json(res, {{"sites", SitesOrigin()}, {"cities", std::move(cities)}});
    } else {
        Json(res, {{"error", "unknown control path"}}, 404);
    }
}

Answer SimServer::SiteAnswer(const std::string& path, const std::string& query) {
    const Params p(ParseForm(query));
    const std::string page = WithoutTrailingSlash(path);
    const std::string origin = SitesOrigin();
    if (path == "/") {
        std::vector<std::pair<std::string, std::string>> cities;
        for (const char* city : kCityKeys)
            cities.emplace_back(city, CityBaseUrl(city));
        return PageAnswer(RootPage(origin, cities));
    }
    if (page == "/home" || page == "/home/varsel")
        return PageAnswer(SimpleSitePage("Varsel - Lite", "Домашняя страница программы."));
    // Has to come before the general ".htm" case, which would take "all2" for a code.
    if (page == "/home/varsel/foto/all2.htm")
        return PageAnswer(m_game.AvatarList());
    if (page.starts_with("/home/varsel/foto/") && page.ends_with(".htm")) {
        // The prefix is 18 characters and ".htm" 4: "/home/varsel/foto/12.htm" has 24, which
        // leaves the 2 of "12". Prefix and ending cannot overlap, so the length never goes below
        // 0.
        const std::string code = page.substr(18, page.size() - 18 - 4);
        {
            // A fragment set through "/_sim/avatar" wins over the built one, even for a code the
            // game does not have.
            std::lock_guard lock(m_avatarMutex);
            if (const auto it = m_avatarFragments.find(code); it != m_avatarFragments.end())
                return PageAnswer(it->second);
        }
        return m_game.HasAvatar(code) ? PageAnswer(AvatarFragment(code, origin))
                                      : PageAnswer(NotFoundPage(path), 404);
    }
    if (page.starts_with("/home/varsel/foto/") && page.ends_with(".gif"))
        return StaticAnswer(page);
    // Where a hostile page would send what it took; the record shows every hit.
    if (page == "/leak")
        return PageAnswer("", 204);
    if (page == "/home/bk/news")
        return PageAnswer(SimpleSitePage("Газета FCN", "Новости клуба."));
    if (page == "/home/bk/enc")
        return PageAnswer(SimpleSitePage("Энциклопедия БК", "Предметы, приёмы и квесты."));
    // Values from the query are escaped before they go into the page, so markup in them shows as
    // text.
    if (page == "/forumboard/forumdisplay.php")
        return PageAnswer(SimpleSitePage("Форум Varsel", "Раздел " + HtmlEscape(p.Get("forumid"))));
    if (page == "/clan")
        return PageAnswer(SimpleSitePage("Сайт клана", "Клан Хранители Варсела."));
    if (page == "/shop/brm/shops.php")
        return PageAnswer(SimpleSitePage("Магазины", "Цены магазинов."));
    if (page == "/shop/brm/commission.php")
        return PageAnswer(SimpleSitePage("Коммисионки", "Цены комиссионных магазинов."));
    if (page == "/shop/brm/sravnilka.php")
        return PageAnswer(SimpleSitePage("Сравнилка", "Сравнение предметов."));
    if (page == "/exptable/table")
        return PageAnswer(SimpleSitePage("Таблица опыта", "Опыт по уровням."));
    // The analyzers show the log address they were given (the record keeps the request too).
    if (page == "/sh/logs")
        return PageAnswer(
            SimpleSitePage("SH анализатор лога", "Лог: " + HtmlEscape(p.Get("bkurl"))));
    if (page == "/darclan/cgi-bin/analizator.pl")
        return PageAnswer(
            SimpleSitePage("Darclan анализатор лога", "Лог: " + HtmlEscape(p.Get("Log"))));
    return PageAnswer(NotFoundPage(path), 404);
}

}  // namespace gamesim
