/*
 * Holds the state of the emulated game: characters with worn and carried items, room, city and
 * battle, plus chat lines, applications and accounts. The constructor hands the accounts to Reset,
 * which rebuilds the built-in characters and chat and adds a character for each account login not
 * among them. After that, CheckLogin and Find give callers pointers to characters, and Move, PutOn
 * and TakeOff change those in place, returning an empty string on success or a message for the
 * player on refusal. Such pointers do not survive the next Reset. Nothing here takes a lock, so a
 * call that changes the world must not overlap with another. ToJson writes out the whole state
 * except passwords and some of the character stats.
 */
#include "World.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <stdexcept>

#include "common/Cp1251.h"

namespace gamesim {

namespace {

// Shared by the fighters in Roster and by m_battle in Reset. Team finds fighters by comparing this
// id, so both places must use the same value.
constexpr const char* kBattleId = "281937465";

struct Room {
    int level;
    const char* name;
};

// The one list of rooms that exist; RoomName searches it and the movement checks rely on that. The
// numbers have gaps: there is no 108, for example. A room added here also needs to fit the ranges
// in IsBuildingRoom or IsStreet, and the cases in MoveAllowed, before anyone can walk to it.
constexpr Room kRooms[] = {
    {1, "Комната для новичков"},
    {2, "Комната для новичков 2"},
    {3, "Комната для новичков 3"},
    {4, "Комната для новичков 4"},
    {5, "Зал воинов 1"},
    {6, "Зал воинов 2"},
    {7, "Зал воинов 3"},
    {8, "Торговый зал"},
    {9, "Рыцарский зал"},
    {10, "Башня рыцарей-магов"},
    {50, "Секретная комната"},
    {100, "Центральная площадь"},
    {101, "Ремонтная мастерская"},
    {102, "Магазин"},
    {103, "Вокзал"},
    {104, "Казино"},
    {105, "Комиссионный магазин"},
    {106, "Почта"},
    {107, "Страшилкина улица"},
    {109, "Башня смерти"},
    {110, "Банк"},
};

// The RoomName test closes the gap in the range: 108 lies between 100 and 110 but has no entry in
// kRooms, so it is not a street.
bool IsStreet(int level) {
    return level >= 100 && level <= 110 && RoomName(level);
}

// Lower-cases a name in Windows-1251 so Latin and Cyrillic logins compare without case.
std::string Folded(std::string_view utf8) {
    // Conversion comes first because the loop below works on single bytes, and in Windows-1251
    // each letter is one byte, while a Cyrillic letter takes two in UTF-8.
    std::string s = cp1251::FromUtf8(utf8);
    for (char& ch : s) {
        // Plain char may be signed, in which case Cyrillic bytes would be negative and would fail
        // the comparisons with 0xC0 and 0xDF.
        auto c = static_cast<unsigned char>(ch);
        // Both alphabets keep their small letters 0x20 above the capitals: Л is 0xCB and becomes
        // 0xEB. Ё stands apart from the other Cyrillic letters, at 0xA8 with its small form at
        // 0xB8, hence the separate branch.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
            c = static_cast<unsigned char>(c + 0x20);
        else if (c == 0xA8)
            c = 0xB8;
        ch = static_cast<char>(c);
    }
    return s;
}

// Leaves the number unset. Wear assigns it for worn items; code that puts an item straight into a
// backpack has to set it itself, since PutOn looks items up by number and code.
Item MakeItem(const char* code, const char* name, int slot, int mass, int sharpening = 0) {
    Item it;
    it.code = code;
    it.name = name;
    it.slot = slot;
    it.mass = mass;
    it.sharpening = sharpening;
    return it;
}

// The item's own slot is the key in worn, so the key and the slot field agree. Whatever was in
// that slot is overwritten and does not go to the backpack, unlike in PutOn.
void Wear(Character& c, Item it, long long number) {
    it.number = number;
    c.worn[it.slot] = std::move(it);
}

// The starter kit of the demo character, also given to every account of an accounts file that is
// not in the roster: nine worn items and a backpack of 32, four of them not wearable.
void GiveDemoKit(Character& c, long long base) {
    // Clearing first makes the result the same whatever the character had before. Numbers are laid
    // out from base: the backpack takes base + 1 to base + 32 and the worn items base + 101 to
    // base + 109, so the two ranges stay apart while the backpack list has at most 100 entries.
    c.worn.clear();
    c.backpack.clear();
    Wear(c, MakeItem("helmet1", "Шлем новичка", 9, 2), base + 101);
    Wear(c, MakeItem("clip7", "Клипсы ученика", 1, 1), base + 102);
    Wear(c, MakeItem("amulet4", "Амулет удачи", 2, 1), base + 103);
    Wear(c, MakeItem("sword4", "Меч рыцаря", 3, 4, 2), base + 104);
    Wear(c, MakeItem("armor2", "Кольчуга", 4, 6), base + 105);
    Wear(c, MakeItem("ring5", "Кольцо силы", 6, 1), base + 106);
    Wear(c, MakeItem("shield1", "Деревянный щит", 10, 3), base + 107);
    Wear(c, MakeItem("naruchi1", "Наручи воина", 11, 1), base + 108);
    Wear(c, MakeItem("boots1", "Сапоги новичка", 12, 2), base + 109);
    const Item pack[] = {
        MakeItem("helmet2", "Шлем воина", 9, 2),
        MakeItem("helmet3", "Кожаный шлем", 9, 2),
        MakeItem("knife1", "Нож", 3, 1),
        MakeItem("pot_hp", "Эликсир жизни", 0, 1),
        MakeItem("knife3", "Кинжал", 3, 1),
        MakeItem("axe1", "Топор", 3, 3),
        MakeItem("axe3", "Боевой топор", 3, 4),
        MakeItem("dubina1", "Дубина", 3, 3),
        MakeItem("hammer1", "Молот", 3, 5),
        MakeItem("sword2", "Короткий меч", 3, 3),
        MakeItem("scroll_tp", "Свиток телепортации", 0, 1),
        MakeItem("boots2", "Сапоги воина", 12, 2),
        MakeItem("boots3", "Латные сапоги", 12, 4),
        MakeItem("naruchi2", "Наручи ловкости", 11, 1),
        MakeItem("roba1", "Роба", 4, 2),
        MakeItem("armorl1", "Лёгкая броня", 4, 5),
        MakeItem("gilet1", "Кожаный жилет", 4, 3),
        MakeItem("trshield1", "Треугольный щит", 10, 4),
        MakeItem("ore", "Кусок руды", 0, 5),
        MakeItem("grshield1", "Круглый щит", 10, 4),
        MakeItem("clip6", "Серьги", 1, 1),
        MakeItem("amulet5", "Амулет ловкости", 2, 1),
        MakeItem("ring2", "Кольцо ловкости", 6, 1),
        MakeItem("ring4", "Медное кольцо", 6, 1),
        MakeItem("ring1", "Серебряное кольцо", 6, 1),
        MakeItem("helmet7", "Вязаная шапка", 9, 1),
        MakeItem("kastet1", "Кастет", 3, 1),
        MakeItem("axe2", "Лёгкий топор", 3, 2),
        MakeItem("roba3", "Плащ путника", 4, 2),
        MakeItem("flowers", "Букет цветов", 0, 1),
        MakeItem("naruchi3", "Наручи лесоруба", 11, 1),
        MakeItem("knife2", "Ножик", 3, 1),
    };
    long long n = base + 1;
    // Taken by value because pack is const and each copy gets its own number before it is moved
    // into the backpack. With base 1000000 the first helmet becomes 1000001 and the last knife
    // 1000032.
    for (Item it : pack) {
        it.number = n++;
        c.backpack.push_back(std::move(it));
    }
}

// Sets the basic fields only; battle, team, avatar and items keep the defaults of Character until
// the caller fills them in.
Character MakeChar(const char* name, int level, const char* city, bool online, int room, int str,
                   int dex, int intu, int end) {
    Character c;
    c.name = name;
    c.level = level;
    c.city = city;
    c.online = online;
    c.room = room;
    c.strength = str;
    c.dexterity = dex;
    c.intuition = intu;
    c.endurance = end;
    return c;
}

// Each character's item numbers sit in a million of their own, from 1000000 for demo to 7000000
// for the last one, and Reset continues at 8000000. Another character with items here needs a free
// block, and the start in Reset has to move with it. The four fighters stand in room 5 of the same
// city and share one battle, two on each team.
std::vector<Character> Roster() {
    std::vector<Character> r;

    Character demo = MakeChar("demo", 8, "capitalcity", false, 5, 15, 12, 10, 14);
    GiveDemoKit(demo, 1000000);
    demo.avatar = "av001";
    r.push_back(std::move(demo));

    Character strelok = MakeChar("Strelok", 8, "capitalcity", true, 5, 13, 16, 9, 12);
    strelok.battleId = kBattleId;
    strelok.team = 1;
    Wear(strelok, MakeItem("helmet4", "Шлем стрелка", 9, 2), 2000101);
    Wear(strelok, MakeItem("clip2", "Серьги меткости", 1, 1), 2000102);
    Wear(strelok, MakeItem("amulet5", "Амулет ловкости", 2, 1), 2000103);
    Wear(strelok, MakeItem("axe4", "Секира", 3, 6, 3), 2000104);
    Wear(strelok, MakeItem("armor4", "Панцирь", 4, 7), 2000105);
    Wear(strelok, MakeItem("ring2", "Кольцо ловкости", 6, 1), 2000106);
    Wear(strelok, MakeItem("ring7", "Кольцо воина", 7, 1), 2000107);
    Wear(strelok, MakeItem("boots2", "Сапоги воина", 12, 2), 2000108);
    strelok.backpack.push_back(MakeItem("pot_hp", "Эликсир жизни", 0, 1));
    // MakeItem gives no number, so it is set on the stored copy; the block's low numbers are for
    // the backpack and those from 101 up for worn items, as in the demo kit.
    strelok.backpack.back().number = 2000001;
    r.push_back(std::move(strelok));

    Character luchnik = MakeChar("Лучник", 9, "angelscity", true, 100, 14, 18, 11, 13);
    Wear(luchnik, MakeItem("helmet6", "Шлем лучника", 9, 2), 3000101);
    Wear(luchnik, MakeItem("knife7", "Кинжал ангела", 3, 1, 1), 3000102);
    Wear(luchnik, MakeItem("gilet1", "Кожаный жилет", 4, 3), 3000103);
    Wear(luchnik, MakeItem("ring1", "Серебряное кольцо", 6, 1), 3000104);
    Wear(luchnik, MakeItem("ringangels", "Кольцо ангелов", 7, 1), 3000105);
    Wear(luchnik, MakeItem("shieldangels", "Щит ангелов", 10, 4), 3000106);
    Wear(luchnik, MakeItem("boots3", "Латные сапоги", 12, 4), 3000107);
    luchnik.avatar = "av002";
    r.push_back(std::move(luchnik));

    Character knight = MakeChar("Тёмный Рыцарь", 10, "capitalcity", true, 5, 25, 14, 12, 20);
    knight.battleId = kBattleId;
    knight.team = 1;
    Wear(knight, MakeItem("ahelmet1", "Шлем тьмы", 9, 3), 4000101);
    Wear(knight, MakeItem("clip3", "Серьги тьмы", 1, 1), 4000102);
    Wear(knight, MakeItem("amulet3", "Амулет мастера", 2, 1), 4000103);
    Wear(knight, MakeItem("asword3", "Меч тьмы", 3, 5, 5), 4000104);
    Wear(knight, MakeItem("aarmor1", "Доспех тьмы", 4, 10), 4000105);
    Wear(knight, MakeItem("aring8", "Кольцо тьмы", 6, 1), 4000106);
    // Rings occupy slots 6 to 8, one for each finger. This one and the next have the same code and
    // differ only in slot and number, which is why an item cannot be identified by code alone.
    Wear(knight, MakeItem("ring5", "Кольцо силы", 7, 1), 4000107);
    Wear(knight, MakeItem("ring5", "Кольцо силы", 8, 1), 4000108);
    Wear(knight, MakeItem("ashield1", "Щит тьмы", 10, 6), 4000109);
    Wear(knight, MakeItem("naruchi10", "Наручи тьмы", 11, 2), 4000110);
    Wear(knight, MakeItem("boots3", "Латные сапоги", 12, 4), 4000111);
    knight.avatar = "av003";
    r.push_back(std::move(knight));

    Character witch = MakeChar("Лесная Ведьма", 9, "capitalcity", true, 5, 12, 13, 19, 12);
    witch.battleId = kBattleId;
    witch.team = 2;
    Wear(witch, MakeItem("helmet5", "Капюшон ведьмы", 9, 1), 5000101);
    Wear(witch, MakeItem("hammer3", "Посох-молот", 3, 5), 5000102);
    Wear(witch, MakeItem("roba9", "Мантия леса", 4, 3), 5000103);
    Wear(witch, MakeItem("ring3", "Кольцо леса", 6, 1), 5000104);
    Wear(witch, MakeItem("ring6", "Кольцо трав", 7, 1), 5000105);
    r.push_back(std::move(witch));

    Character goblin = MakeChar("Гоблин", 7, "capitalcity", true, 5, 11, 10, 8, 11);
    goblin.battleId = kBattleId;
    goblin.team = 2;
    Wear(goblin, MakeItem("kastet4", "Шипастый кастет", 3, 1), 6000101);
    Wear(goblin, MakeItem("roba1", "Роба", 4, 2), 6000102);
    r.push_back(std::move(goblin));

    Character mirana = MakeChar("Мирана", 7, "suncity", false, 100, 10, 11, 15, 10);
    Wear(mirana, MakeItem("helmet7", "Вязаная шапка", 9, 1), 7000101);
    Wear(mirana, MakeItem("knife5", "Кинжал солнца", 3, 1), 7000102);
    Wear(mirana, MakeItem("roba6", "Солнечная роба", 4, 2), 7000103);
    Wear(mirana, MakeItem("ring4", "Медное кольцо", 6, 1), 7000104);
    r.push_back(std::move(mirana));

    return r;
}

// The empty last field is the list of addressees, which makes these lines public: Sees shows the
// first two to readers in room 5 of capitalcity and the third to those in room 100 of angelscity.
std::vector<ChatLine> FirstChat() {
    return {
        {"Лесная Ведьма", "Green", "Всем привет!", "12:00", "capitalcity", 5, {}},
        {"Тёмный Рыцарь", "Maroon", "Кто на бой?", "12:01", "capitalcity", 5, {}},
        {"Лучник", "Navy", "Привет из Angels city!", "12:02", "angelscity", 100, {}},
    };
}

std::string NowHhMm() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // localtime_r fills the caller's own tm, whereas localtime returns a pointer to storage shared
    // between calls. The time is in the machine's local zone.
    localtime_r(&t, &tm);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

// The wearable flag is derived from the slot: 0 marks things such as potions and scrolls, the same
// test PutOn uses to refuse them.
nlohmann::json ItemJson(const Item& it) {
    return {{"code", it.code},         {"name", it.name}, {"slot", it.slot},
            {"n", it.number},          {"mass", it.mass}, {"sharpening", it.sharpening},
            {"wearable", it.slot != 0}};
}

}  // namespace

// The comparison is exact, including case, so a city key in an accounts file must be spelled just
// as in kCityKeys.
bool IsCityKey(std::string_view key) {
    return std::any_of(std::begin(kCityKeys), std::end(kCityKeys),
                       [&](const char* k) { return key == k; });
}

std::string CityTitle(std::string_view key) {
    if (key == "capitalcity")
        return "Capital city";
    if (key == "angelscity")
        return "Angels city";
    if (key == "demonscity")
        return "Demons city";
    if (key == "devilscity")
        return "Devils city";
    if (key == "suncity")
        return "Sun city";
    // An unknown key is returned unchanged, so the caller still has something to display.
    return std::string(key);
}

// These logins all belong to characters in Roster, so with this list Reset only sets their cities
// and creates nobody.
std::vector<Account> DefaultAccounts() {
    return {{"demo", "demo", "capitalcity"},
            {"Strelok", "strelok", "capitalcity"},
            {"Лучник", "luk", "angelscity"}};
}

// Cuts one line at a time off the front of fileText until nothing is left. Empty text gives an
// empty list, and the first malformed line throws, so a partly read list is never returned.
// Repeated logins are kept as separate accounts.
std::vector<Account> ParseAccounts(std::string_view fileText) {
    std::vector<Account> out;
    std::size_t lineNo = 0;
    while (!fileText.empty()) {
        const auto nl = fileText.find('\n');
        std::string_view line = fileText.substr(0, nl);
        // Without a final newline the rest of the text was the last line, so the view is emptied
        // to end the loop; npos + 1 would wrap to 0 and start the text over.
        fileText = nl == std::string_view::npos ? std::string_view{} : fileText.substr(nl + 1);
        // Counted before blank lines and comments are skipped, so the number in an error message
        // matches the line in the file.
        ++lineNo;
        // Removes the carriage return of a Windows line ending, which would otherwise stick to the
        // city key and make it unknown.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const auto t1 = line.find('\t');
        // With no first tab, t2 becomes npos too, so the single test below covers both missing
        // tabs. An empty login is refused by t1 == 0, while an empty password is accepted.
        const auto t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos || t1 == 0)
            throw std::runtime_error("accounts line " + std::to_string(lineNo) +
                                     ": expected login<TAB>password<TAB>city");
        // Everything after the second tab counts as the city, so an extra column makes the key
        // unknown and the line is refused below.
        Account a{std::string(line.substr(0, t1)), std::string(line.substr(t1 + 1, t2 - t1 - 1)),
                  std::string(line.substr(t2 + 1))};
        if (!IsCityKey(a.city))
            throw std::runtime_error("accounts line " + std::to_string(lineNo) +
                                     ": unknown city key \"" + a.city + "\"");
        out.push_back(std::move(a));
    }
    return out;
}

// An empty result means the room does not exist; other functions here use the call purely as that
// test.
std::optional<std::string> RoomName(int level) {
    for (const Room& r : kRooms)
        if (r.level == level)
            return std::string(r.name);
    return std::nullopt;
}

bool IsBuildingRoom(int level) {
    return (level >= 1 && level <= 10) || level == 50;
}

bool SameName(std::string_view a, std::string_view b) {
    return Folded(a) == Folded(b);
}

World::World(std::vector<Account> accounts) : m_accounts(std::move(accounts)) {
    Reset();
}

// Returns the world to its starting state but keeps the accounts. It replaces m_chars, so pointers
// obtained earlier from Find, CheckLogin, InRoom or Team must not be used afterwards.
void World::Reset() {
    m_chars = Roster();
    long long base = 8000000;
    for (const Account& a : m_accounts) {
        // A built-in character takes the account's city but keeps its room, level and items. A
        // login listed twice, even in different case, also lands here the second time, so there is
        // one character per name and the last city given wins.
        if (Character* c = Find(a.login)) {
            c->city = a.city;
            continue;
        }
        Character c = MakeChar(a.login.c_str(), 5, a.city.c_str(), false, 1, 10, 10, 10, 10);
        GiveDemoKit(c, base);
        // Gives every added character its own million of item numbers: the first gets 8000001
        // onwards, the next 9000001 onwards.
        base += 1000000;
        m_chars.push_back(std::move(c));
    }
    m_chat = FirstChat();
    m_apps.clear();
    m_battle = {kBattleId, "Бой с оружием"};
}

// The login is compared without case, the password exactly. Since Reset made sure that every
// account has a character, a match leads to a pointer, and null means that no account fits.
Character* World::CheckLogin(std::string_view login, std::string_view password) {
    for (const Account& a : m_accounts)
        if (SameName(a.login, login) && a.password == password)
            return Find(a.login);
    return nullptr;
}

// Returns a pointer into m_chars, or null when nobody has that name. Case is ignored for Latin and
// Cyrillic letters alike.
Character* World::Find(std::string_view name) {
    for (Character& c : m_chars)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

// The city has to match as well, because all cities use the same room numbers. The result includes
// the character asking, if online.
std::vector<const Character*> World::InRoom(const Character& who) const {
    std::vector<const Character*> out;
    for (const Character& c : m_chars)
        if (c.online && c.room == who.room && c.city == who.city)
            out.push_back(&c);
    return out;
}

// Goes by battle id and team only; being online plays no part.
std::vector<const Character*> World::Team(std::string_view battleId, int team) const {
    std::vector<const Character*> out;
    for (const Character& c : m_chars)
        if (c.battleId == battleId && c.team == team)
            out.push_back(&c);
    return out;
}

bool MoveAllowed(int from, int to, MoveKind kind) {
    if (!RoomName(to))
        return false;
    // Staying in place is allowed for every kind of move, as long as the room exists.
    if (from == to)
        return true;
    switch (kind) {
        // Reaching room 1 passes from anywhere, so going from the square, 100, to 1 is the way
        // into the building. Between two other rooms the route goes through it: 5 to 8 is refused,
        // but 5 to 1 and then 1 to 8 works.
        case MoveKind::Building:
            // The newcomers' room is the hall every part of the building is reached from.
            return IsBuildingRoom(to) && (to == 1 || from == 1);
        case MoveKind::Exit:
            return to == 100 && IsBuildingRoom(from);
        case MoveKind::Street:
            // From here on the streets form a small map with 100 in the middle. Rooms 101 to 106
            // open only from 100, and 109 and 110 only from 107. Getting from 103 to 110 therefore
            // takes three moves: 100, 107, 110.
            if (!IsStreet(to) || !IsStreet(from))
                return false;
            if (to == 100)
                return true;
            if (to == 107)
                return from == 100 || from == 109 || from == 110;
            if (to == 109 || to == 110)
                return from == 107;
            return from == 100;
    }
    return false;
}

std::string World::Move(Character& who, int level, MoveKind kind) {
    if (!who.battleId.empty())
        return "Вы в бою! Переходы невозможны.";
    // MoveAllowed would refuse an unknown room as well; testing it first gives the player a
    // different message from the one for a blocked route.
    if (!RoomName(level))
        return "Нет такой комнаты.";
    if (!MoveAllowed(who.room, level, kind))
        return "Отсюда туда не пройти.";
    who.room = level;
    return {};
}

std::string World::PutOn(Character& who, std::string_view code, long long number) {
    if (!who.battleId.empty())
        return "Вы в бою! Переодеться нельзя.";
    // Number and code must both match, so a request that pairs an existing number with the wrong
    // code finds nothing.
    auto it = std::find_if(who.backpack.begin(), who.backpack.end(),
                           [&](const Item& i) { return i.number == number && i.code == code; });
    if (it == who.backpack.end())
        return "Предмет не найден.";
    if (it->slot == 0)
        return "Этот предмет нельзя надеть.";
    // Copied before the erase, which destroys the element and invalidates the iterator.
    Item item = *it;
    who.backpack.erase(it);
    int slot = item.slot;
    if (slot >= 6 && slot <= 8) {  // a ring goes to the first free finger, else the first
        // Slot 6 stays as the fallback when the loop finds no free finger. With 6 and 7 taken the
        // ring goes to 8; with all three taken it goes to 6 and the ring there is moved to the
        // backpack below.
        slot = 6;
        for (int s = 6; s <= 8; ++s)
            if (!who.worn.count(s)) {
                slot = s;
                break;
            }
    }
    if (auto old = who.worn.find(slot); old != who.worn.end()) {
        Item back = old->second;
        // A worn ring carries the number of its finger, but in the backpack all rings use slot 6.
        // Without this, a ring taken from finger 8 would be listed with slot 8.
        if (back.slot >= 6 && back.slot <= 8)
            back.slot = 6;
        who.backpack.push_back(std::move(back));
    }
    // Stored in the item too, because the key in worn and the item's slot field must agree;
    // ItemJson reports the field.
    item.slot = slot;
    who.worn[slot] = std::move(item);
    return {};
}

std::string World::TakeOff(Character& who, int slot) {
    if (!who.battleId.empty())
        return "Вы в бою! Переодеться нельзя.";
    auto it = who.worn.find(slot);
    if (it == who.worn.end())
        return "Слот пуст.";
    Item back = it->second;
    if (back.slot >= 6 && back.slot <= 8)
        back.slot = 6;
    // The item is copied and stored before the erase below, as the iterator cannot be read after
    // that.
    who.backpack.push_back(std::move(back));
    who.worn.erase(it);
    return {};
}

std::string World::TakeOffAll(Character& who) {
    // Tested before the loop, not left to TakeOff: that would refuse during a battle and remove
    // nothing, so worn would never become empty and the loop would not end.
    if (!who.battleId.empty())
        return "Вы в бою! Переодеться нельзя.";
    while (!who.worn.empty())
        TakeOff(who, who.worn.begin()->first);
    return {};
}

// Collects the names in order of appearance, with outer spaces removed and repeats kept. "private
// [ demo ] private [Strelok] hi" gives demo and Strelok. A tag without a closing bracket ends the
// search, and a blank name is left out, so a text with only such tags gives an empty list, which
// Sees treats as public.
std::vector<std::string> PrivateAddressees(std::string_view text) {
    std::vector<std::string> names;
    constexpr std::string_view kTag = "private [";
    for (std::size_t at = text.find(kTag); at != std::string_view::npos;
         at = text.find(kTag, at + kTag.size())) {
        const std::size_t close = text.find(']', at + kTag.size());
        if (close == std::string_view::npos)
            break;
        std::string name(text.substr(at + kTag.size(), close - at - kTag.size()));
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

void World::Say(const Character& who, std::string color, std::string text) {
    // Must run before the text is moved into the chat line below, as the moved-from string can no
    // longer be relied on.
    std::vector<std::string> to = PrivateAddressees(text);
    // The speaker's city and room are stored as they are now, so a public line stays with the room
    // where it was said even if the speaker walks away.
    m_chat.push_back({who.name, std::move(color), std::move(text), NowHhMm(), who.city, who.room,
                      std::move(to)});
}

bool World::Sees(const Character& reader, const ChatLine& line) {
    if (line.to.empty())
        return line.city == reader.city && line.room == reader.room;
    // Private lines ignore city and room: the sender sees them, and so does every addressee
    // wherever they are.
    if (SameName(line.login, reader.name))
        return true;
    for (const std::string& name : line.to)
        if (SameName(name, reader.name))
            return true;
    return false;
}

void World::Apply(const Character& who, std::string level, std::string tmp, std::string city) {
    m_apps.push_back({who.name, std::move(level), std::move(tmp), std::move(city)});
}

// Characters are keyed by name, which works because Reset never adds a second one under a name
// already present.
nlohmann::json World::ToJson() const {
    nlohmann::json chars = nlohmann::json::object();
    for (const Character& c : m_chars) {
        nlohmann::json worn = nlohmann::json::object();
        // Object keys in JSON are strings, so slot 3 becomes "w3". Empty slots have no entry.
        for (const auto& [slot, it] : c.worn)
            worn["w" + std::to_string(slot)] = ItemJson(it);
        nlohmann::json pack = nlohmann::json::array();
        for (const Item& it : c.backpack)
            pack.push_back(ItemJson(it));
        chars[c.name] = {{"name", c.name},          {"level", c.level},
                         {"city", c.city},          {"online", c.online},
                         {"battle", c.battleId},    {"team", c.team},
                         {"room", c.room},          {"roomName", RoomName(c.room).value_or("")},
                         {"strength", c.strength},  {"avatar", c.avatar},
                         {"worn", std::move(worn)}, {"backpack", std::move(pack)}};
    }
    nlohmann::json chat = nlohmann::json::array();
    for (const ChatLine& l : m_chat)
        chat.push_back({{"login", l.login},
                        {"color", l.color},
                        {"text", l.text},
                        {"time", l.time},
                        {"city", l.city},
                        {"room", l.room},
                        {"to", l.to}});
    nlohmann::json apps = nlohmann::json::array();
    for (const Application& a : m_apps)
        apps.push_back({{"login", a.login}, {"level", a.level}, {"tmp", a.tmp}, {"city", a.city}});
    nlohmann::json accounts = nlohmann::json::array();
    // Only login and city are written; the password is left out of the dump.
    for (const Account& a : m_accounts)
        accounts.push_back({{"login", a.login}, {"city", a.city}});
    return {{"characters", std::move(chars)},
            {"chat", std::move(chat)},
            {"applications", std::move(apps)},
            {"accounts", std::move(accounts)},
            {"battle", {{"id", m_battle.id}, {"type", m_battle.type}}}};
}

}  // namespace gamesim
