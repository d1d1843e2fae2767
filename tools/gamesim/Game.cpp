/*
 * Answers one game request at a time: Serve merges query and body parameters, checks the method,
 * then picks the handler by script name. Pages that need no world are built before the lock; the
 * other handlers run with m_mutex held and may read or change the world, the sessions and the
 * tickets. A login leads from Login, through a ticket and Redeem when the character lives in
 * another city, to StartSession, whose cookie SessionScript then demands. Sessions and tickets
 * keep character names rather than pointers, so the character is looked up anew for each request.
 */
#include "Game.h"

#include <cstdio>
#include <random>

#include "Methods.h"
#include "Pages.h"

namespace gamesim {

namespace {

// Long enough for a slow machine to follow the redirect, short enough that an old one is useless.
constexpr auto kTicketLife = std::chrono::seconds(60);
// Compared with a character's city in Login; a match skips the ticket and starts the session on
// the spot.
constexpr const char* kCapital = "capitalcity";

// Returns 32 hexadecimal digits from two 64-bit draws, used for both tickets and session ids. The
// generator is shared by all callers, so it has a lock of its own and does not depend on the
// caller holding m_mutex.
std::string RandomToken() {
    static std::mutex m;
    static std::mt19937_64 gen{std::random_device{}()};
    std::lock_guard lock(m);
    char buf[40];
    // The zero padding keeps the length at 32 even for small draws; with the closing null that is
    // 33 of the 40 bytes.
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    return buf;
}

// Reads the kind of move from the hidden field that RoomExit in Pages.cpp writes into its door
// forms. A street link carries no setch, so it gets `otherwise`. The numbers here and there must
// stay the same.
MoveKind KindOf(const Params& p, MoveKind otherwise) {
    const std::string setch = p.Get("setch");
    if (setch == "799")
        return MoveKind::Building;
    if (setch == "190")
        return MoveKind::Exit;
    return otherwise;
}

// Going through PageAnswer with 302 also turns caching off, so a kept redirect cannot replay an
// old ticket. The body repeats the location as a link for a client that does not follow the
// header.
Answer Redirect(const std::string& location) {
    Answer a = PageAnswer(HtmlPage("Вход", "<A href=\"" + location + "\">Войти</A>"), 302);
    a.headers.emplace_back("Location", location);
    return a;
}

}  // namespace

// A 200 keeps the default one-minute caching; any other status is not to be kept.
Answer PageAnswer(std::string utf8, int status) {
    Answer a;
    a.status = status;
    a.text = std::move(utf8);
    if (status != 200)
        a.caching = Caching::None;
    return a;
}

// The status is 200 by default, for which PageAnswer would leave the page cacheable, so caching is
// switched off here again. A non-empty `refused` is what tells a refusal from a served page.
Answer Refusal(std::string utf8Page, std::string reason, int status) {
    Answer a = PageAnswer(std::move(utf8Page), status);
    a.caching = Caching::None;
    a.refused = std::move(reason);
    return a;
}

// The suffix alone decides: any path ending in ".gif" gets the same tiny picture, whatever its
// name.
Answer StaticAnswer(const std::string& path) {
    Answer a;
    a.caching = Caching::Static;
    if (path.ends_with(".gif")) {
        a.bytes = TinyGif();
        a.contentType = "image/gif";
    } else if (path.ends_with(".css")) {
        a.bytes = MainCss();
        a.contentType = "text/css";
    } else {
        // Replaces the whole answer, including the day-long caching set above, so a 404 is not
        // kept.
        a = PageAnswer(NotFoundPage(path), 404);
    }
    return a;
}

// Finds one cookie in a Cookie header: for "a=1; gsid=x=y" and the name "gsid" it returns "x=y",
// as only the first "=" divides name from value. The first match wins. A missing cookie and an
// empty one both give an empty string.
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

Game::Game(std::vector<Account> accounts) : m_world(std::move(accounts)) {}

// The origin comes without a closing slash, since Login puts "/" and the city after it.
void Game::SetCityOrigin(const std::string& city, std::string origin) {
    std::lock_guard lock(m_mutex);
    m_cityOrigins[city] = std::move(origin);
}

Answer Game::Serve(const GameRequest& r) {
    const std::string& script = r.script;
    Params p(ParseForm(r.query));
    if (r.method == "POST")
        p.Append(ParseForm(r.body));  // the scripts read both, as the game's scripts do
    // Checked before any handler runs, so a request with the wrong verb changes nothing in the
    // world.
    if (const MethodVerdict v = CheckMethod(script, r.method, r.contentType, p); v.status != 0) {
        Answer a = Refusal(MethodRefusalPage(v.status), v.reason, v.status);
        if (!v.allow.empty())
            a.headers.emplace_back("Allow", v.allow);
        return a;
    }

    if (script.empty())
        return PageAnswer(CityStartPage(r.hostCity));
    if (script == "i" || script.starts_with("i/"))
        return StaticAnswer(script);
    if (script == "forum" || script.starts_with("forum/"))
        return PageAnswer(
            SimpleSitePage("Форум " + CityTitle(r.hostCity), "Разделы форума города."));
    // Seven is the length of "encicl/": "encicl/object/x.html" shows "object/x.html".
    if (script.starts_with("encicl/"))
        return PageAnswer(EncyclopediaPage(script.substr(7)));

    // Held until the answer is built. The mutex is not recursive, so the handlers below must not
    // call the public methods that lock it, such as SayAs or Reset.
    std::lock_guard lock(m_mutex);
    // CheckMethod makes the same test on "ticket", so Redeem is reached by a fetch and Login by a
    // post.
    if (script == "enter.pl")
        return p.Has("ticket") ? Redeem(r, p.Get("ticket")) : Login(p);
    if (script == "inf.pl")
        return InfoScript(p);
    if (script == "logs.pl")
        return LogScript(p);
    return SessionScript(r, p);
}

// The capital takes the login. Its own characters get their session at once; any other is handed
// over to the character's own city host with a one-time ticket, which that host turns into its
// session cookie.
Answer Game::Login(const Params& p) {
    Character* c = m_world.CheckLogin(p.Get("login"), p.Get("psw"));
    if (!c)
        return Refusal(LoginErrorPage(), "wrong login or password");
    if (c->city == kCapital)
        return StartSession(*c);
    const auto now = std::chrono::steady_clock::now();
    // Drops tickets that ran out unused, so abandoned logins do not pile up in the map.
    std::erase_if(m_tickets, [&](const auto& t) { return t.second.expires < now; });
    const std::string ticket = RandomToken();
    m_tickets[ticket] = {c->name, c->city, now + kTicketLife};
    return Redirect(m_cityOrigins[c->city] + "/" + c->city + "/enter.pl?ticket=" + ticket);
}

// A ticket is good on the host of its own city and until it expires. A try on another host is
// refused but leaves the ticket usable on the right one.
Answer Game::Redeem(const GameRequest& r, const std::string& ticket) {
    const auto it = m_tickets.find(ticket);
    if (it == m_tickets.end() || it->second.city != r.hostCity ||
        it->second.expires < std::chrono::steady_clock::now())
        return Refusal(LoginErrorPage(), "unknown login ticket");
    // The name is read before the erase, which would destroy it. The ticket is spent even if the
    // character is not found.
    Character* c = m_world.Find(it->second.name);
    m_tickets.erase(it);
    if (!c)
        return Refusal(LoginErrorPage(), "unknown login ticket");
    return StartSession(*c);
}

// Adds a session without ending earlier ones, so a character can hold several at once. The
// location has no host, which keeps the browser on the host that sets the cookie.
Answer Game::StartSession(Character& c) {
    const std::string sid = RandomToken();
    m_sessions[sid] = c.name;
    c.online = true;
    Answer a = Redirect("/" + c.city + "/index.pl");
    a.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + sid + "; Path=/");
    return a;
}

// Null when the cookie is absent or its id unknown, or when the world has no character of the
// stored name.
Character* Game::SessionCharacter(const std::string& cookie) {
    const auto it = m_sessions.find(CookieValue(cookie, kSessionCookie));
    return it == m_sessions.end() ? nullptr : m_world.Find(it->second);
}

// The order of the checks matters: unknown script, then no session, then wrong city; the handlers
// after them can rely on a character who belongs to this host.
Answer Game::SessionScript(const GameRequest& r, const Params& p) {
    static const char* const kSessionScripts[] = {"index.pl",  "main.pl", "city.pl",
                                                  "battle.pl", "ch.pl",   "zayavka.pl"};
    // This list and the dispatch below go together: a name added only here would fall through to
    // ApplicationScript.
    bool known = false;
    for (const char* s : kSessionScripts)
        known = known || r.script == s;
    if (!known)
        return PageAnswer(NotFoundPage(r.script), 404);
    Character* who = SessionCharacter(r.cookie);
    if (!who)
        return Refusal(NotAuthorizedPage(), "not logged in");
    // Each city's host knows only its own characters: a request sent to another city changes
    // nothing there.
    if (who->city != r.hostCity)
        return Refusal(WrongCityPage(*who, r.hostCity), "character of another city");

    const std::string& city = r.hostCity;
    if (r.script == "index.pl")
        return PageAnswer(FramesetPage(city, m_chatRefreshMs));
    if (r.script == "main.pl")
        return MainScript(*who, city, p);
    if (r.script == "city.pl")
        return CityScript(*who, city, p);
    if (r.script == "battle.pl")
        return BattleScript(*who, city);
    if (r.script == "ch.pl")
        return ChatScript(*who, p);
    return ApplicationScript(*who, city, p);
}

// The first key present wins, in the order edit, set, setdown. Without any of them the request is
// treated as city.pl, which is how the exit form posted to main.pl makes its move.
Answer Game::MainScript(Character& who, const std::string& city, const Params& p) {
    if (p.Has("edit"))
        return PageAnswer(InventoryPage(who, ""));
    if (p.Has("set"))
        return PageAnswer(
            InventoryPage(who, m_world.PutOn(who, p.Get("set"), WholeNumber(p.Get("n"), -1))));
    // Takes "all" or "w" and a slot number, as the inventory links write it: "w3" empties slot 3,
    // while a bare "w" gets the unknown slot message.
    if (p.Has("setdown")) {
        const std::string v = p.Get("setdown");
        std::string msg;
        if (v == "all")
            msg = m_world.TakeOffAll(who);
        else if (v.size() > 1 && v[0] == 'w')
            msg = m_world.TakeOff(who, static_cast<int>(WholeNumber(v.substr(1), -1)));
        else
            msg = "Неизвестный слот.";
        return PageAnswer(InventoryPage(who, msg));
    }
    return CityScript(who, city, p);
}

Answer Game::CityScript(Character& who, const std::string& city, const Params& p) {
    std::string msg;
    // The room number is part of the key, not the value: "level5=" asks for room 5. Without such a
    // key the room is just shown.
    if (const auto level = p.NumberedKey("level"))
        msg = m_world.Move(who, *level, KindOf(p, MoveKind::Street));
    return PageAnswer(RoomPage(m_world, who, city, msg));
}

Answer Game::BattleScript(Character& who, const std::string& city) {
    if (who.battleId.empty())
        return PageAnswer(RoomPage(m_world, who, city, ""));
    return PageAnswer(BattlePage(m_world, who));
}

// The period is written into the frameset, so a change takes effect when index.pl is next loaded.
void Game::SetChatRefresh(int ms) {
    std::lock_guard lock(m_mutex);
    m_chatRefreshMs = ms;
}

// Needs neither a session nor an online character, just a known name.
bool Game::SayAs(const std::string& login, std::string color, std::string text) {
    std::lock_guard lock(m_mutex);
    const Character* who = m_world.Find(login);
    if (!who)
        return false;
    m_world.Say(*who, std::move(color), std::move(text));
    return true;
}

// A request for the online list says nothing, even if it carries text. Otherwise the line is said
// before the page is built, so the speaker sees it in the reply.
Answer Game::ChatScript(Character& who, const Params& p) {
    if (p.Has("online"))
        return PageAnswer(OnlinePage(m_world, who));
    if (p.Has("color") || p.Has("text"))
        m_world.Say(who, p.Get("color"), p.Get("text"));
    return PageAnswer(ChatPage(m_world, who));
}

// Here "level" is a plain key with a value, unlike the numbered key of a move. The application is
// made first so that the list can include it.
Answer Game::ApplicationScript(Character& who, const std::string& city, const Params& p) {
    const std::string level = p.Get("level");
    if (!level.empty())
        m_world.Apply(who, level, p.Get("tmp"), city);
    return PageAnswer(ApplicationsPage(m_world, level));
}

// Needs no session. The character may be null here: ShortInfo reports that itself, while the full
// page is swapped for the unknown character page.
Answer Game::InfoScript(const Params& p) {
    const std::string login = p.Get("login");
    const Character* c = m_world.Find(login);
    if (p.Get("short") == "1") {
        Answer a = PageAnswer(ShortInfo(c, login));
        a.contentType = "text/plain; charset=windows-1251";
        return a;
    }
    return PageAnswer(c ? InfoPage(m_world, *c) : UnknownCharacterPage(login));
}

// A battle's log grows with every turn, so it is never kept.
Answer Game::LogScript(const Params& p) {
    Answer a = PageAnswer(p.Has("analiz") ? AnalysisPage(m_world, p.Get("analiz"))
                                          : BattleLogPage(m_world, p.Get("log")));
    a.caching = Caching::None;
    return a;
}

// Sessions hold names, so they outlive the reset; the online flags belong to the characters, so
// they are set again from the sessions. Tickets, city origins and the chat period are left as they
// are.
void Game::Reset() {
    std::lock_guard lock(m_mutex);
    m_world.Reset();
    for (const auto& [sid, name] : m_sessions)
        if (Character* c = m_world.Find(name))
            c->online = true;
}

// Lists one name per session, so a character logged in twice appears twice. The session ids stay
// out.
nlohmann::json Game::ToJson() {
    std::lock_guard lock(m_mutex);
    nlohmann::json j = m_world.ToJson();
    nlohmann::json logged = nlohmann::json::array();
    for (const auto& [sid, name] : m_sessions)
        logged.push_back(name);
    j["sessions"] = std::move(logged);
    return j;
}

std::string Game::AvatarList() {
    std::lock_guard lock(m_mutex);
    return AvatarListPage(m_world);
}

bool Game::HasAvatar(const std::string& code) {
    std::lock_guard lock(m_mutex);
    for (const Character& c : m_world.Characters())
        if (c.avatar == code)
            return true;
    return false;
}

}  // namespace gamesim
