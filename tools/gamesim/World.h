// The emulator's small game world: characters with rooms, worn items and backpacks, one battle
// with two teams, the chat and the fight applications. Texts here are UTF-8; the pages turn
// them into Windows-1251 on the way out. Not thread-safe: the server holds one lock around it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamesim {

inline constexpr const char* kCityKeys[] = {"capitalcity", "angelscity", "demonscity", "devilscity",
                                            "suncity"};

[[nodiscard]] bool IsCityKey(std::string_view key);
// "Capital city" for "capitalcity" and so on.
[[nodiscard]] std::string CityTitle(std::string_view key);

struct Account {
    std::string login;  // UTF-8
    std::string password;
    std::string city;
};

// The built-in accounts: demo/demo and two more characters of the roster.
[[nodiscard]] std::vector<Account> DefaultAccounts();
// Lines "login<TAB>password<TAB>city" (UTF-8); blank lines and lines starting with "#" are skipped.
// Throws std::runtime_error naming the line when one is malformed.
[[nodiscard]] std::vector<Account> ParseAccounts(std::string_view fileText);

struct Item {
    std::string code;  // image name and encyclopedia code: "helmet1" is i/helmet1.gif
    std::string name;
    int slot = 0;  // the slot it is worn in (codes of the take-off panel); 0 = cannot be put on
    long long number = 0;  // the game's item number, "n=" of the put-on link
    int mass = 1;
    int sharpening = 0;  // weapons: shown as "+N" after the name
};

struct Character {
    std::string name;
    int level = 0;
    std::string city;
    bool online = false;
    std::string battleId;  // empty when not fighting
    int team = 0;          // 1 or 2 in the battle
    int room = 1;
    int strength = 3, dexterity = 3, intuition = 3, endurance = 3;
    std::map<int, Item> worn;  // slot code -> item
    std::vector<Item> backpack;
    std::string avatar;  // five-character avatar code on the home site; empty = none
};

struct ChatLine {
    std::string login, color, text, time;
    std::string city;  // the room the line was said in
    int room = 0;
    // A private line ("private [Name]" tags in its text): seen only by the speaker and these.
    std::vector<std::string> to;
};

// The names of the text's "private [Name]" tags.
[[nodiscard]] std::vector<std::string> PrivateAddressees(std::string_view text);

struct Application {
    std::string login, level, tmp, city;
};

struct Battle {
    std::string id;
    std::string type;
};

// Rooms by the level number the game's room script takes.
[[nodiscard]] std::optional<std::string> RoomName(int level);
[[nodiscard]] bool IsBuildingRoom(int level);

// How a move was asked for: a city.pl post with setch=799 (inside the club building), a main.pl
// post with setch=190 (out of the building onto the square), or a city.pl level link (streets).
enum class MoveKind { Building, Exit, Street };
[[nodiscard]] bool MoveAllowed(int from, int to, MoveKind kind);

class World {
public:
    explicit World(std::vector<Account> accounts);

    void Reset();

    // The account's character when login (case-insensitive) and password match.
    [[nodiscard]] Character* CheckLogin(std::string_view login, std::string_view password);
    [[nodiscard]] Character* Find(std::string_view name);  // case-insensitive
    [[nodiscard]] const std::vector<Character>& Characters() const { return m_chars; }
    [[nodiscard]] std::vector<const Character*> InRoom(const Character& who) const;
    [[nodiscard]] std::vector<const Character*> Team(std::string_view battleId, int team) const;
    [[nodiscard]] const Battle& TheBattle() const { return m_battle; }

    // Each returns an empty text on success, otherwise the game's refusal message.
    std::string Move(Character& who, int level, MoveKind kind);
    std::string PutOn(Character& who, std::string_view code, long long number);
    std::string TakeOff(Character& who, int slot);
    std::string TakeOffAll(Character& who);

    // A line in the speaker's room; with "private [Name]" tags a private one to those names.
    void Say(const Character& who, std::string color, std::string text);
    // Whether `reader` sees the line in the chat page: a line of the reader's room that is not
    // private, or a private line the reader said or is named in.
    [[nodiscard]] static bool Sees(const Character& reader, const ChatLine& line);
    void Apply(const Character& who, std::string level, std::string tmp, std::string city);
    [[nodiscard]] const std::vector<ChatLine>& Chat() const { return m_chat; }
    [[nodiscard]] const std::vector<Application>& Applications() const { return m_apps; }

    [[nodiscard]] nlohmann::json ToJson() const;

private:
    std::vector<Account> m_accounts;
    std::vector<Character> m_chars;
    std::vector<ChatLine> m_chat;
    std::vector<Application> m_apps;
    Battle m_battle;
};

// Case-insensitive comparison of UTF-8 names (Latin and Cyrillic letters).
[[nodiscard]] bool SameName(std::string_view a, std::string_view b);

}  // namespace gamesim
