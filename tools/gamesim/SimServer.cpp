#include "SimServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include <httplib.h>

#include "Form.h"
#include "Pages.h"
#include "common/Cp1251.h"

namespace gamesim {

namespace {

constexpr const char* kSessionCookie = "gsid";

std::string FoldSlashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path)
        if (!(c == '/' && !out.empty() && out.back() == '/'))
            out += c;
    return out;
}

// "/home/bk/news/" and "/home/bk/news" name the same page.
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

long long ToNumber(std::string_view s, long long fallback) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() ? n : fallback;
}

void Html(httplib::Response& res, const std::string& utf8, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(cp1251::FromUtf8(utf8), "text/html; charset=windows-1251");
}

void Json(httplib::Response& res, const nlohmann::json& j, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void Asset(httplib::Response& res, const std::string& path) {
    if (EndsWith(path, ".gif")) {
        res.set_content(TinyGif(), "image/gif");
    } else if (EndsWith(path, ".css")) {
        res.set_content(MainCss(), "text/css");
    } else {
        Html(res, NotFoundPage(path), 404);
    }
}

std::string SessionId() {
    static std::mutex m;
    static std::mt19937_64 gen{std::random_device{}()};
    std::lock_guard lock(m);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    return buf;
}

std::string CookieValue(const std::string& header, std::string_view name) {
    std::string_view rest = header;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        const auto eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
    }
    return {};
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
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

MoveKind KindOf(const Params& p, MoveKind otherwise) {
    const std::string setch = p.Get("setch");
    if (setch == "799")
        return MoveKind::Building;
    if (setch == "190")
        return MoveKind::Exit;
    return otherwise;
}

}  // namespace

SimServer::SimServer(std::vector<Account> accounts, bool quiet)
    : m_server(std::make_unique<httplib::Server>()), m_quiet(quiet), m_world(std::move(accounts)) {
    // Keep-alive connections of a browser hold a worker each; leave room for delayed answers.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_server->set_keep_alive_timeout(2);
    m_server->set_read_timeout(5);
    m_server->set_write_timeout(5);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    const std::string any = "[\\s\\S]*";
    m_server->Get(any, handler);
    m_server->Post(any, handler);
    m_server->Put(any, handler);
    m_server->Delete(any, handler);
    m_server->Patch(any, handler);
    m_server->Options(any, handler);
}

SimServer::~SimServer() = default;

int SimServer::Bind(int port) {
    m_innerPort = m_server->bind_to_any_port("127.0.0.1");
    if (m_innerPort <= 0)
        return -1;
    const int bound = m_front.Bind(port);
    if (bound > 0)
        m_origin = "http://127.0.0.1:" + std::to_string(bound);
    return bound;
}

bool SimServer::Run() {
    m_front.Start(m_innerPort);
    return m_server->listen_after_bind();
}

void SimServer::Stop() {
    m_front.Stop();
    m_server->stop();
}

Character* SimServer::SessionCharacter(const httplib::Request& req) {
    const std::string sid = CookieValue(req.get_header_value("Cookie"), kSessionCookie);
    auto it = m_sessions.find(sid);
    return it == m_sessions.end() ? nullptr : m_world.Find(it->second);
}

void SimServer::Handle(const httplib::Request& req, httplib::Response& res) {
    // The target as the client sent it (the front escaped what the HTTP library refuses).
    const std::string target =
        req.has_header(kTargetHeader) ? req.get_header_value(kTargetHeader) : req.target;
    const auto q = target.find('?');
    const std::string rawPath = target.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    const std::string path = FoldSlashes(rawPath);

    if (StartsWith(path, "/_sim/")) {
        HandleControl(path, query, res);
        return;
    }

    RecordedRequest rec;
    rec.method = req.method;
    rec.path = rawPath;
    rec.normPath = path;
    rec.query = query;
    rec.body = req.body;
    rec.cookie = req.get_header_value("Cookie");
    rec.contentType = req.get_header_value("Content-Type");
    const long long n = m_log.Add(std::move(rec));
    if (!m_quiet)
        std::fprintf(stderr, "gamesim #%lld %s %s\n", n, req.method.c_str(), target.c_str());

    if (const auto fault = m_faults.For(path)) {
        if (fault->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        if (fault->drop) {
            DropConnection(req);
            res.status = 500;
            return;
        }
        if (fault->status > 0) {
            Html(res, ErrorStatusPage(fault->status), fault->status);
            return;
        }
    }

    if (path == "/") {
        Html(res, RootPage(m_origin));
        return;
    }
    const auto second = path.find('/', 1);
    const std::string first =
        path.substr(1, second == std::string::npos ? std::string::npos : second - 1);
    if (IsCityKey(first)) {
        const std::string rest =
            second == std::string::npos ? std::string() : path.substr(second + 1);
        HandleGame(first, rest, query, req, res);
        return;
    }
    HandleSite(path, query, res);
}

void SimServer::HandleControl(const std::string& path, const std::string& query,
                              httplib::Response& res) {
    const Params p(ParseForm(query));
    const std::string what = WithoutTrailingSlash(path);
    if (what == "/_sim/requests") {
        Json(res, m_log.ToJson());
    } else if (what == "/_sim/reset") {
        m_log.Clear();
        if (p.Get("world") == "1") {
            std::lock_guard lock(m_worldMutex);
            m_world.Reset();
            // Logged-in players stay logged in, so a running client keeps its session.
            for (const auto& [sid, name] : m_sessions)
                if (Character* c = m_world.Find(name))
                    c->online = true;
        }
        Json(res, {{"ok", true}});
    } else if (what == "/_sim/fault") {
        if (p.Get("clear") == "1") {
            if (p.Has("path"))
                m_faults.Clear(FoldSlashes(p.Get("path")));
            else
                m_faults.Clear();
        } else if (!p.Get("path").empty()) {
            Fault f;
            f.delayMs = static_cast<int>(ToNumber(p.Get("delay"), 0));
            f.status = static_cast<int>(ToNumber(p.Get("status"), 0));
            f.drop = p.Get("drop") == "1";
            m_faults.Set(cp1251::FromUtf8(FoldSlashes(p.Get("path"))), f);
        } else {
            Json(res, {{"error", "path or clear=1 needed"}}, 400);
            return;
        }
        Json(res, m_faults.ToJson());
    } else if (what == "/_sim/world") {
        std::lock_guard lock(m_worldMutex);
        nlohmann::json j = m_world.ToJson();
        nlohmann::json logged = nlohmann::json::array();
        for (const auto& [sid, name] : m_sessions)
            logged.push_back(name);
        j["sessions"] = std::move(logged);
        Json(res, j);
    } else {
        Json(res, {{"error", "unknown control path"}}, 404);
    }
}

void SimServer::HandleGame(const std::string& city, const std::string& script,
                           const std::string& query, const httplib::Request& req,
                           httplib::Response& res) {
    Params p(ParseForm(query));
    if (req.method == "POST")
        p.Append(ParseForm(req.body));

    if (script.empty()) {
        Html(res, CityStartPage(city));
        return;
    }
    if (script == "i" || StartsWith(script, "i/")) {
        Asset(res, script);
        return;
    }
    if (script == "forum" || StartsWith(script, "forum/")) {
        Html(res, SimpleSitePage("Форум " + CityTitle(city), "Разделы форума города."));
        return;
    }
    if (StartsWith(script, "encicl/")) {
        Html(res, EncyclopediaPage(script.substr(7)));
        return;
    }

    std::lock_guard lock(m_worldMutex);
    if (script == "enter.pl") {
        Character* c = m_world.CheckLogin(p.Get("login"), p.Get("psw"));
        if (!c) {
            Html(res, LoginErrorPage());
            return;
        }
        const std::string sid = SessionId();
        m_sessions[sid] = c->name;
        c->online = true;
        const std::string location = "/" + c->city + "/index.pl";
        Html(res, HtmlPage("Вход", "<A href=\"" + location + "\">Войти</A>"), 302);
        res.set_header("Location", location);
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + sid + "; Path=/");
        return;
    }
    if (script == "inf.pl") {
        const std::string login = p.Get("login");
        const Character* c = m_world.Find(login);
        if (p.Get("short") == "1") {
            res.set_header("Cache-Control", "no-store");
            res.set_content(cp1251::FromUtf8(ShortInfo(c, login)),
                            "text/plain; charset=windows-1251");
        } else {
            Html(res, c ? InfoPage(m_world, *c) : UnknownCharacterPage(login));
        }
        return;
    }
    if (script == "logs.pl") {
        if (p.Has("analiz"))
            Html(res, AnalysisPage(m_world, p.Get("analiz")));
        else
            Html(res, BattleLogPage(m_world, p.Get("log")));
        return;
    }

    static const char* const kSessionScripts[] = {"index.pl",  "main.pl", "city.pl",
                                                  "battle.pl", "ch.pl",   "zayavka.pl"};
    bool known = false;
    for (const char* s : kSessionScripts)
        known = known || script == s;
    if (!known) {
        Html(res, NotFoundPage(script), 404);
        return;
    }
    Character* who = SessionCharacter(req);
    if (!who) {
        Html(res, NotAuthorizedPage());
        return;
    }

    if (script == "index.pl") {
        Html(res, FramesetPage(city));
    } else if (script == "main.pl") {
        if (p.Has("edit")) {
            Html(res, InventoryPage(*who, ""));
        } else if (p.Has("set")) {
            Html(res,
                 InventoryPage(*who, m_world.PutOn(*who, p.Get("set"), ToNumber(p.Get("n"), -1))));
        } else if (p.Has("setdown")) {
            const std::string v = p.Get("setdown");
            std::string msg;
            if (v == "all")
                msg = m_world.TakeOffAll(*who);
            else if (v.size() > 1 && v[0] == 'w')
                msg = m_world.TakeOff(*who, static_cast<int>(ToNumber(v.substr(1), -1)));
            else
                msg = "Неизвестный слот.";
            Html(res, InventoryPage(*who, msg));
        } else if (const auto level = p.NumberedKey("level")) {
            const std::string msg = m_world.Move(*who, *level, KindOf(p, MoveKind::Street));
            Html(res, RoomPage(m_world, *who, city, msg));
        } else {
            Html(res, RoomPage(m_world, *who, city, ""));
        }
    } else if (script == "city.pl") {
        std::string msg;
        if (const auto level = p.NumberedKey("level"))
            msg = m_world.Move(*who, *level, KindOf(p, MoveKind::Street));
        Html(res, RoomPage(m_world, *who, city, msg));
    } else if (script == "battle.pl") {
        if (who->battleId.empty())
            Html(res, RoomPage(m_world, *who, city, ""));
        else
            Html(res, BattlePage(m_world, *who));
    } else if (script == "ch.pl") {
        if (p.Has("online")) {
            Html(res, OnlinePage(m_world, *who));
            return;
        }
        if (p.Has("color") || p.Has("text"))
            m_world.Say(*who, p.Get("color"), p.Get("text"));
        Html(res, ChatPage(m_world));
    } else if (script == "zayavka.pl") {
        const std::string level = p.Get("level");
        if (!level.empty())
            m_world.Apply(*who, level, p.Get("tmp"), city);
        Html(res, ApplicationsPage(m_world, level));
    }
}

void SimServer::HandleSite(const std::string& path, const std::string& query,
                           httplib::Response& res) {
    const Params p(ParseForm(query));
    const std::string page = WithoutTrailingSlash(path);
    if (StartsWith(path, "/i/")) {
        Asset(res, path);
    } else if (StartsWith(path, "/encicl/")) {
        Html(res, EncyclopediaPage(path.substr(8)));
    } else if (page == "/home" || page == "/home/varsel") {
        Html(res, SimpleSitePage("Varsel - Lite", "Домашняя страница программы."));
    } else if (page == "/home/varsel/foto/all2.htm") {
        std::lock_guard lock(m_worldMutex);
        Html(res, AvatarListPage(m_world));
    } else if (StartsWith(page, "/home/varsel/foto/") && EndsWith(page, ".htm")) {
        const std::string code = page.substr(18, page.size() - 18 - 4);
        bool listed = false;
        {
            std::lock_guard lock(m_worldMutex);
            for (const Character& c : m_world.Characters())
                listed = listed || c.avatar == code;
        }
        if (listed)
            Html(res, AvatarFragment(code, m_origin));
        else
            Html(res, NotFoundPage(path), 404);
    } else if (StartsWith(page, "/home/varsel/foto/") && EndsWith(page, ".gif")) {
        Asset(res, page);
    } else if (page == "/home/bk/news") {
        Html(res, SimpleSitePage("Газета FCN", "Новости клуба."));
    } else if (page == "/home/bk/enc") {
        Html(res, SimpleSitePage("Энциклопедия БК", "Предметы, приёмы и квесты."));
    } else if (page == "/forumboard/forumdisplay.php") {
        Html(res, SimpleSitePage("Форум Varsel", "Раздел " + HtmlEscape(p.Get("forumid"))));
    } else if (page == "/clan") {
        Html(res, SimpleSitePage("Сайт клана", "Клан Хранители Варсела."));
    } else if (page == "/shop/brm/shops.php") {
        Html(res, SimpleSitePage("Магазины", "Цены магазинов."));
    } else if (page == "/shop/brm/commission.php") {
        Html(res, SimpleSitePage("Коммисионки", "Цены комиссионных магазинов."));
    } else if (page == "/shop/brm/sravnilka.php") {
        Html(res, SimpleSitePage("Сравнилка", "Сравнение предметов."));
    } else if (page == "/exptable/table") {
        Html(res, SimpleSitePage("Таблица опыта", "Опыт по уровням."));
    } else if (page == "/sh/logs") {
        Html(res, SimpleSitePage("SH анализатор лога", "Лог: " + HtmlEscape(p.Get("bkurl"))));
    } else if (page == "/darclan/cgi-bin/analizator.pl") {
        Html(res, SimpleSitePage("Darclan анализатор лога", "Лог: " + HtmlEscape(p.Get("Log"))));
    } else {
        Html(res, NotFoundPage(path), 404);
    }
}

}  // namespace gamesim
