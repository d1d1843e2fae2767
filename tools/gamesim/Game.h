// The game's scripts as the city hosts run them: entering through the capital and handing the
// session over to the character's own city host, sessions that hold only on that host, the
// methods each script takes, and the world the scripts change. Qt- and HTTP-library-free: the
// server turns a GameRequest into an Answer. Thread-safe (one lock around the world).
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Form.h"
#include "World.h"

namespace gamesim {

struct GameRequest {
    std::string hostCity;  // the city whose host received the request
    std::string script;    // the path below "/<city>/": "city.pl", "i/inf.gif", "" (start page)
    std::string method;
    std::string contentType;
    std::string query;  // raw
    std::string body;   // raw
    std::string cookie;
};

// How an answer may be kept by the browser: game pages for a minute (only a client that asks for
// a fresh page sees a change at once), images for a day, logins and refusals never.
enum class Caching { Page, Static, None };

struct Answer {
    int status = 200;
    std::string text;   // UTF-8, sent as Windows-1251
    std::string bytes;  // sent as they are when not empty (images, the style sheet)
    std::string contentType = "text/html; charset=windows-1251";
    Caching caching = Caching::Page;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string refused;  // why the game refused the request; empty when it was served
};

inline constexpr const char* kSessionCookie = "gsid";

class Game {
public:
    explicit Game(std::vector<Account> accounts);

    // The origin ("http://127.0.0.3:PORT") of each city's host, where a login is handed over.
    void SetCityOrigin(const std::string& city, std::string origin);
    [[nodiscard]] Answer Serve(const GameRequest& r);

    // The chat frame's period of loading again (top.rld); 0: it does not.
    void SetChatRefresh(int ms);
    // `login` says `text` in its room (with "private [Name]" tags privately); false for no
    // such character.
    bool SayAs(const std::string& login, std::string color, std::string text);

    // The world back to its start; logged-in players stay logged in.
    void Reset();
    [[nodiscard]] nlohmann::json ToJson();
    [[nodiscard]] std::string AvatarList();
    [[nodiscard]] bool HasAvatar(const std::string& code);

private:
    struct Ticket {
        std::string name, city;
        std::chrono::steady_clock::time_point expires;
    };

    Answer Login(const Params& p);
    Answer Redeem(const GameRequest& r, const std::string& ticket);
    Answer StartSession(Character& c);
    Answer SessionScript(const GameRequest& r, const Params& p);
    Answer MainScript(Character& who, const std::string& city, const Params& p);
    Answer CityScript(Character& who, const std::string& city, const Params& p);
    Answer BattleScript(Character& who, const std::string& city);
    Answer ChatScript(Character& who, const Params& p);
    Answer ApplicationScript(Character& who, const std::string& city, const Params& p);
    Answer InfoScript(const Params& p);
    Answer LogScript(const Params& p);
    Character* SessionCharacter(const std::string& cookie);

    std::mutex m_mutex;  // guards everything below
    World m_world;
    std::map<std::string, std::string> m_sessions;  // session id -> character name
    std::map<std::string, Ticket> m_tickets;        // one-time login tickets
    std::map<std::string, std::string> m_cityOrigins;
    int m_chatRefreshMs = 0;
};

// Answers without the world: a page, an image or style sheet, a refusal.
[[nodiscard]] Answer PageAnswer(std::string utf8, int status = 200);
[[nodiscard]] Answer Refusal(std::string utf8Page, std::string reason, int status = 200);
[[nodiscard]] Answer StaticAnswer(const std::string& path);
[[nodiscard]] std::string CookieValue(const std::string& header, std::string_view name);

}  // namespace gamesim
