/*
 * Builds the emulator's pages as UTF-8 strings from the state it is handed, without changing it.
 * Most functions assemble a body and pass it to HtmlPage, which adds the frame around it; the
 * frameset and the plain-text info are built whole. Links, form fields and button names written
 * here are the parameters Game.cpp and Methods.cpp read back, so both sides must change together.
 * The frameset, the room's talk form and the chat page are tied by the frame name "chat" and the
 * function top.rld.
 */
#include "Pages.h"

#include <numeric>

#include "Form.h"

namespace gamesim {

namespace {

constexpr std::string_view kNl = "\r\n";

// There is no case for slot 5; it would get the general name, as any unknown number does.
const char* SlotName(int slot) {
    switch (slot) {
        case 1:
            return "Клипсы";
        case 2:
            return "Кулон";
        case 3:
            return "Оружие";
        case 4:
            return "Броня";
        case 6:
            return "Кольцо 1";
        case 7:
            return "Кольцо 2";
        case 8:
            return "Кольцо 3";
        case 9:
            return "Шлем";
        case 10:
            return "Щит";
        case 11:
            return "Перчатки";
        case 12:
            return "Обувь";
        default:
            return "Слот";
    }
}

// The order of the inventory's rows, the same as that of the sections in InfoPage. Slot 0 is not
// here: it marks an item that cannot be worn.
constexpr int kSlots[] = {9, 1, 2, 3, 4, 6, 7, 8, 11, 10, 12};

// A sharpening of 3 adds " +3", and zero adds nothing. The result is raw text, so callers escape
// it before it goes into markup.
std::string ShownName(const Item& it) {
    std::string s = it.name;
    if (it.sharpening > 0)
        s += " +" + std::to_string(it.sharpening);
    return s;
}

std::string Num(long long n) {
    return std::to_string(n);
}

// The picture is a square of `size`. Its address is relative, so on a page below the city's path
// it comes back to Serve as "i/..." and is answered by StaticAnswer.
std::string ItemImage(const Item& it, int size) {
    return "<IMG src=\"i/" + it.code + ".gif\" width=" + Num(size) + " height=" + Num(size) +
           " alt=\"" + HtmlEscape(ShownName(it)) + "\">";
}

// An empty slot shows a low 60 by 20 placeholder named after the slot number, a filled one the
// item at 60 by 60.
std::string SlotImage(const Character& c, int slot) {
    auto it = c.worn.find(slot);
    if (it == c.worn.end())
        return "<IMG src=\"i/w" + Num(slot) + ".gif\" width=60 height=20 alt=\"" +
               std::string(SlotName(slot)) + ": пусто\">";
    return ItemImage(it->second, 60);
}

// Text inside a single-quoted script string.
std::string ScriptText(const std::string& s) {
    // Apply this after HtmlEscape, since the browser undoes the script string first and reads the
    // markup after that.
    std::string out;
    for (const char c : s) {
        // Turns it's into it\'s; without the backslash the quote would end the string and break
        // the whole script.
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out;
}

// The name is encoded twice in different ways: for a query value in the address and for markup in
// the visible text. Neither encoding will do for the other place.
std::string NameLink(const Character& c) {
    return "<A href=\"inf.pl?login=" + UrlPart(c.name) + "\" target=_blank>" + HtmlEscape(c.name) +
           "</A> [" + Num(c.level) + "]";
}

}  // namespace

// Title, body and head are inserted as they are, so callers must escape any outside text first.
// The head follows the title directly; a caller that wants it on a line of its own starts it with
// a line break.
std::string HtmlPage(std::string_view title, std::string_view body, std::string_view head) {
    std::string s;
    s += "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">";
    s += kNl;
    s += "<TITLE>";
    s += title;
    s += "</TITLE>";
    s += head;
    s += kNl;
    s += "</HEAD>";
    s += kNl;
    s += "<BODY>";
    s += kNl;
    s += body;
    s += kNl;
    s += "</BODY></HTML>";
    s += kNl;
    return s;
}

// Each pair is a city's key and the address its link leads to; the links come in the order of the
// vector.
std::string RootPage(std::string_view origin,
                     const std::vector<std::pair<std::string, std::string>>& cities) {
    std::string b = "<H3>gamesim: локальный игровой сервер</H3>\r\n";
    for (const auto& [key, base] : cities)
        b += "<A href=\"" + base + "\">" + CityTitle(key) + "</A><BR>\r\n";
    b += "<A href=\"/home/varsel/\">Varsel - Lite</A><BR>\r\n";
    b += "Сервер: " + HtmlEscape(origin);
    return HtmlPage("gamesim", b);
}

// The fields login and psw are what Game::Login reads, and the form must be a post because
// CheckMethod refuses a fetched enter.pl without a ticket.
std::string CityStartPage(std::string_view city) {
    const std::string b =
        "<H3>Бойцовский клуб: " + CityTitle(city) +
        "</H3>\r\n<FORM action=\"enter.pl\" method=post>Логин: <INPUT name=login> Пароль: "
        "<INPUT type=password name=psw> <INPUT type=submit value=\"Войти\"></FORM>";
    return HtmlPage("Бойцовский клуб: вход", b);
}

// Shown for a wrong password and also for a ticket that is unknown, expired or meant for another
// city.
std::string LoginErrorPage() {
    return HtmlPage("Ошибка входа",
                    "<H3>Ошибка входа</H3>\r\nНеверный логин или пароль.<BR>\r\n"
                    "<A href=\"javascript:history.back()\">Назад</A>");
}

std::string NotAuthorizedPage() {
    return HtmlPage("Вы не авторизованы", "<H3>Вы не авторизованы</H3>\r\nВойдите в игру заново.");
}

std::string WrongCityPage(const Character& who, std::string_view hostCity) {
    return HtmlPage("Вы не в этом городе",
                    "<H3>Вы не в этом городе</H3>\r\n" + HtmlEscape(who.name) + " находится в " +
                        CityTitle(who.city) + ", а это " + CityTitle(hostCity) + ".");
}

// Tells the player just the status; the reason travels in the answer's `refused` field.
std::string MethodRefusalPage(int status) {
    return HtmlPage("Ошибка " + Num(status),
                    "<H3>Ошибка " + Num(status) + "</H3>\r\nЗапрос не принят.");
}

// Built without HtmlPage because a frameset takes the place of the BODY element that HtmlPage
// writes. The function rld is defined even for a period of 0, with an empty body, so the chat
// page's call still finds it.
std::string FramesetPage(std::string_view city, int chatRefreshMs) {
    std::string s;
    s += "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">";
    s += "\r\n<TITLE>Бойцовский клуб: " + CityTitle(city) + "</TITLE>\r\n";
    // The chat page calls top.rld() when it has loaded: the chat frame loads again after the
    // period (never with a period of 0).
    s += "<SCRIPT language=JavaScript>\r\nvar rldTimer = 0, rldCount = 0;\r\nfunction rld() {";
    // Clearing the old timer leaves one reload pending, even when a line sent by the player loads
    // the chat page early. The growing number makes each address new (show=1, then show=2), so the
    // browser does not reuse a chat page it has kept for a minute.
    if (chatRefreshMs > 0)
        s += " if (rldTimer) clearTimeout(rldTimer); rldTimer = setTimeout(function () {"
             " rldTimer = 0; var f = window.frames['chat']; if (f) f.location.replace("
             "'ch.pl?show=' + (++rldCount) + '&sys=0&om=1&lid=0'); }, " +
             Num(chatRefreshMs) + ");";
    s += " }\r\n</SCRIPT>\r\n</HEAD>\r\n";
    s += "<FRAMESET rows=\"*,140\" frameBorder=1 border=1>\r\n";
    s += "<FRAMESET cols=\"*,230\">\r\n";
    // The frame names are used elsewhere: "chat" is the target of the room's talk form and the
    // frame that rld reloads.
    s += "<FRAME name=main src=\"main.pl\">\r\n";
    s += "<FRAME name=online src=\"ch.pl?online=1&amp;n=&amp;0\">\r\n";
    s += "</FRAMESET>\r\n";
    s += "<FRAME name=chat src=\"ch.pl?show=0&amp;sys=0&amp;om=1&amp;lid=0\">\r\n";
    s += "</FRAMESET></HTML>\r\n";
    return s;
}

namespace {

// A way out of the room: the building's doors are forms (a post of setch and the room's level),
// the streets are links.
std::string RoomExit(int from, int to, const std::string& name) {
    // The room number goes into the button's name, so pressing the door to room 5 sends "level5"
    // along with the hidden setch. CityScript takes the number from that key.
    auto door = [&](const char* script, const char* setch) {
        return "<FORM action=\"" + std::string(script) +
               "\" method=post><INPUT type=hidden name=setch value=" + setch +
               "><INPUT type=submit name=level" + Num(to) + " value=\"" + name + "\"></FORM>\r\n";
    };
    // The first kind allowed wins, so a room offers at most one way to another. Each script and
    // setch pair must match KindOf, or the move would be tried as another kind than the one
    // allowed here.
    if (MoveAllowed(from, to, MoveKind::Building))
        return door("city.pl", "799");
    if (MoveAllowed(from, to, MoveKind::Exit))
        return door("main.pl", "190");
    // A street needs no setch, so a plain link will do: CheckMethod demands a post only when setch
    // is present.
    if (MoveAllowed(from, to, MoveKind::Street))
        return "<A href=\"city.pl?level" + Num(to) + "=\">" + name + "</A><BR>\r\n";
    // Empty for a room that cannot be reached, which lets RoomPage try all numbers and simply
    // append the result.
    return {};
}

}  // namespace

std::string RoomPage(const World& world, const Character& who, std::string_view city,
                     std::string_view message) {
    // A room number without a name is shown as "?" rather than failing.
    const std::string room = RoomName(who.room).value_or("?");
    std::string b = "<H3>" + room + "</H3>\r\n";
    b += "<IMG src=\"i/rooms/" + Num(who.room) + ".gif\" width=240 height=120 alt=\"" + room +
         "\"><BR>\r\n";
    // The message is the world's reply to a move; an empty one leaves no line.
    if (!message.empty())
        b += "<FONT color=red><B>" + HtmlEscape(message) + "</B></FONT><BR>\r\n";
    b += "<B>" + HtmlEscape(who.name) + "</B> [" + Num(who.level) + "], " + CityTitle(city) +
         "<BR>\r\n";
    b += "<A href=\"main.pl?edit=1\">Инвентарь</A> | <A href=\"battle.pl\">Поединки</A> | "
         "<A href=\"main.pl?top=%C2%E5%F0%ED%F3%F2%FC%F1%FF\">Обновить</A><BR>\r\n";
    // During a fight the ways out are replaced by a link to the battlefield.
    if (!who.battleId.empty()) {
        b += "Вы в бою! <A href=\"battle.pl\">На поле боя</A><BR>\r\n";
    } else {
        b += "Переходы:<BR>\r\n";
        // Tries the numbers 1 to 110, skipping those without a name and the room the character
        // stands in.
        for (int to = 1; to <= 110; ++to)
            if (const auto name = RoomName(to); name && to != who.room)
                b += RoomExit(who.room, to, *name);
    }
    b += "В комнате: " + Num(static_cast<long long>(world.InRoom(who).size()));
    // The chat line: what the player types goes to the chat frame.
    b += "<BR>\r\n<FORM name=talk action=\"ch.pl\" target=chat>Чат: <INPUT name=text size=40>"
         "</FORM>";
    return HtmlPage(room, b);
}

std::string InventoryPage(const Character& who, std::string_view message) {
    // This post has no edit, set, setdown or level key, so MainScript passes it on and the room
    // page comes back.
    std::string b =
        "<FORM action=\"main.pl\" method=post><INPUT type=submit name=top "
        "value=\"Вернуться\"></FORM>\r\n";
    b += "<H3>" + HtmlEscape(who.name) + " [" + Num(who.level) + "]</H3>\r\n";
    if (!message.empty())
        b += "<FONT color=red><B>" + HtmlEscape(message) + "</B></FONT><BR>\r\n";
    b += "<B>Надето:</B><BR>\r\n<TABLE cellSpacing=0 cellPadding=2 border=0><TBODY>";
    // Every listed slot gets a row, empty or not; the take-off link appears just where something
    // is worn.
    for (const int slot : kSlots) {
        b += "<TR><TD>" + std::string(SlotName(slot)) + "</TD><TD>" + SlotImage(who, slot) +
             "</TD><TD>";
        auto it = who.worn.find(slot);
        if (it != who.worn.end())
            b += HtmlEscape(ShownName(it->second)) + " <A href=\"main.pl?setdown=w" + Num(slot) +
                 "&amp;tmp=0\">снять</A>";
        b += "</TD></TR>\r\n";
    }
    b += "</TBODY></TABLE>\r\n<A href=\"main.pl?setdown=all\">Снять всё</A><BR>\r\n";
    // Counts the backpack alone, not what is worn. The limit shown is eight times the strength: 10
    // gives 80. It is for display; nothing is refused here.
    const int mass = std::accumulate(who.backpack.begin(), who.backpack.end(), 0,
                                     [](int m, const Item& i) { return m + i.mass; });
    b += "<B>Рюкзак (масса: " + Num(mass) + "/" + Num(8LL * who.strength) + ")</B><BR>\r\n";
    b += "<!--Рюкзак-->\r\n";
    // One row per item, each closed by "</FONT><BR>"; the put-on link comes first so that its
    // "&amp;n=" is the row's first ampersand, then the encyclopedia link with the name.
    for (const Item& it : who.backpack) {
        b += "<FONT class=item>";
        // The link carries both the item's code and its number, which MainScript hands to PutOn.
        // An item of slot 0 gets no link and is marked as not wearable further on.
        if (it.slot != 0)
            b += "<A href=\"main.pl?set=" + it.code + "&amp;n=" + Num(it.number) +
                 "&amp;tmp=0\">надеть</A> ";
        b += ItemImage(it, 20) + " <A href=\"/encicl/object/" + it.code + ".html\" target=_blank>" +
             HtmlEscape(ShownName(it)) + "</A> (масса: " + Num(it.mass) + ")";
        if (it.slot == 0)
            b += " <I>не надевается</I>";
        b += "</FONT><BR>\r\n";
    }
    // The line stands between the two backpack comments, so the section keeps its borders when
    // there is nothing in it.
    if (who.backpack.empty())
        b += "Пусто<BR>\r\n";
    b += "<!--конец рюкзака-->";
    return HtmlPage("Инвентарь", b, "<LINK href=\"i/main.css\" type=text/css rel=stylesheet>");
}

// Expects a character in a fight; BattleScript shows the room page instead when battleId is empty.
std::string BattlePage(const World& world, const Character& who) {
    std::string b = "<H3>Поединок №" + who.battleId + "</H3>\r\n";
    for (int team = 1; team <= 2; ++team) {
        b += "<B>Команда " + Num(team) + ":</B> ";
        // The flag puts a comma before each fighter but the first, so a team of one or none has no
        // stray separator.
        bool first = true;
        for (const Character* c : world.Team(who.battleId, team)) {
            if (!first)
                b += ", ";
            first = false;
            b += NameLink(*c);
        }
        b += "<BR>\r\n";
    }
    b += "<A href=\"logs.pl?log=" + who.battleId + "\" target=_blank>Лог боя</A>";
    return HtmlPage("Поединок", b);
}

// Lists what World::InRoom returns for the reader's room, in that order, with a fight icon after
// those who have a battleId.
std::string OnlinePage(const World& world, const Character& who) {
    const std::string room = RoomName(who.room).value_or("?");
    std::string b = "<B>" + room + "</B><BR>\r\n";
    for (const Character* c : world.InRoom(who)) {
        b += "<A href=\"inf.pl?login=" + UrlPart(c->name) +
             "\" target=_blank><IMG src=\"i/inf.gif\" width=12 height=11 border=0></A> " +
             HtmlEscape(c->name) + " [" + Num(c->level) + "]";
        if (!c->battleId.empty())
            b += " <IMG src=\"i/fighttype1.gif\" alt=\"в бою\">";
        b += "<BR>\r\n";
    }
    return HtmlPage("В комнате: " + room, b);
}

std::string ChatPage(const World& world, const Character& reader) {
    // The messages reach the page through a script call, as on the game's chat page; the call's
    // strings hold the message markup, and the page ends with the frameset's reload hook.
    std::string b =
        "<SCRIPT language=JavaScript>\r\nfunction am(s) { "
        "document.getElementById('chat').innerHTML += s; }\r\n</SCRIPT>\r\n"
        "<DIV id=chat></DIV>\r\n<SCRIPT language=JavaScript>\r\nam(";
    // The visible lines become one am() call, joined by plus signs: two lines give
    // am('first'+'second'), with a line break after the plus.
    bool first = true;
    for (const ChatLine& l : world.Chat()) {
        // Lines the reader may not see are skipped before the separator is written; otherwise a
        // hidden line would leave a plus with nothing beside it.
        if (!World::Sees(reader, l))
            continue;
        if (!first)
            b += "+\r\n";
        first = false;
        // The lock marks a private line.
        b += "'<font class=date>" + l.time + "</font> " +
             (l.to.empty() ? std::string() : "<IMG src=\"i/lock.gif\" width=9 height=9> ") + "[" +
             ScriptText(HtmlEscape(l.login)) + "] <font color=\"" +
             ScriptText(HtmlEscape(l.color)) + "\">" + ScriptText(HtmlEscape(l.text)) +
             "</font><BR>'";
    }
    // With no visible line the call gets an empty string as its argument.
    if (first)
        b += "''";
    // Asks the frameset for the next reload once this page has run. The test before the call lets
    // the page open outside the frameset, where top.rld does not exist.
    b += ");  top.rld&&top.rld();\r\n</SCRIPT>";
    return HtmlPage("Чат", b, "<LINK href=\"i/main.css\" type=text/css rel=stylesheet>");
}

std::string InfoPage(const World& world, const Character& c) {
    (void)world;
    // Escaped once here for all the places below that show the name, including the page title.
    const std::string name = HtmlEscape(c.name);
    std::string b;
    b += "<IMG src=\"/i/misc/refresh.gif\" alt=\"Обновить\" align=right border=0>\r\n";
    b += "<TABLE cellSpacing=0 cellPadding=0 border=0><TBODY><TR><TD vAlign=top>";
    b += "<TABLE cellSpacing=0 cellPadding=0 border=0><TBODY><TR><TD><IMG src=\"/i/align0.gif\" "
         "width=12 height=15> <B>" +
         name + "</B> [" + Num(c.level) +
         "] <A href=\"/encicl/alignment.html\" target=_blank><IMG src=\"i/inf.gif\" width=12 "
         "height=11 border=0></A></TD></TR><TR><TD>Уровень: " +
         Num(c.level) + "</TD></TR></TBODY></TABLE>";
    b += "</TD><TD vAlign=top><IMG src=\"i/shadow/0.gif\" width=120 height=220 alt=\"" + name +
         "\"></TD><TD vAlign=top width=62><TABLE cellSpacing=0 cellPadding=0 width=\"100%\" "
         "border=0><TBODY><TR>";
    // One row per slot, each led by its section comment; only the weapon stands between
    // "<!--оружие-->" and "<!--броня-->", so its "+N" is the section's first plus sign.
    struct Section {
        const char* comment;
        // Unused places hold 0 and are skipped in the loop; the rings fill all three and so share
        // one cell.
        int slots[3];
    };
    const Section sections[] = {
        {"шлем", {9, 0, 0}},      {"клипсы", {1, 0, 0}}, {"кулон", {2, 0, 0}},
        {"оружие", {3, 0, 0}},    {"броня", {4, 0, 0}},  {"кольца", {6, 7, 8}},
        {"перчатки", {11, 0, 0}}, {"щит", {10, 0, 0}},   {"обувь", {12, 0, 0}},
    };
    // The table's opening above already contains the first "<TR>", so only later rows open their
    // own.
    bool firstRow = true;
    for (const Section& s : sections) {
        if (!firstRow)
            b += "\r\n<TR>";
        firstRow = false;
        b += "<!--" + std::string(s.comment) + "--><TD>";
        for (const int slot : s.slots) {
            if (slot == 0)
                continue;
            auto it = c.worn.find(slot);
            // A worn weapon is wrapped in a link to its encyclopedia page; an empty weapon slot
            // shows its placeholder like the others.
            if (slot == 3 && it != c.worn.end())
                b += "<A href=\"/encicl/object/" + it->second.code + ".html\" target=_blank>" +
                     SlotImage(c, slot) + "</A>";
            else
                b += SlotImage(c, slot);
        }
        b += "</TD></TR>";
    }
    b += "</TBODY></TABLE></TD><TD vAlign=top>\r\n";
    // The experience is worked out from the level, 1000 times its square: level 8 shows 64000. The
    // LL makes the product 64 bits wide.
    b += "Сила: " + Num(c.strength) + "<BR>Ловкость: " + Num(c.dexterity) +
         "<BR>Интуиция: " + Num(c.intuition) + "<BR>Выносливость: " + Num(c.endurance) +
         "<BR>\r\nОпыт: " + Num(1000LL * c.level * c.level) + "\r\n<HR>\r\n";
    b += "Город: " + CityTitle(c.city) + "<BR>\r\n";
    // Being offline comes first, so a character with a battleId who is not online is shown as
    // absent, without the link to the log.
    if (!c.online)
        b += "Персонаж не в клубе.<BR>\r\n";
    else if (!c.battleId.empty())
        b += "Персонаж сейчас в бою: <A href=\"logs.pl?log=" + c.battleId +
             "\" target=_blank>лог боя</A><BR>\r\n";
    else
        b += "Персонаж сейчас в клубе: " + RoomName(c.room).value_or("") + "<BR>\r\n";
    b += "<BR>\r\n<HR>\r\nО себе: <I>нет данных</I>\r\n</TD></TR></TBODY></TABLE>";
    // The head begins with a line break, as HtmlPage would otherwise put the link on the title's
    // line.
    return HtmlPage("Информация о " + name, b,
                    "\r\n<LINK href=\"i/main.css\" type=text/css rel=stylesheet>");
}

// The name comes from the request as typed, so it is escaped here.
std::string UnknownCharacterPage(std::string_view name) {
    return HtmlPage("Произошла ошибка",
                    "<H3>Персонаж \"" + HtmlEscape(name) + "\" не найден.</H3>");
}

// Plain "key=value" lines, so nothing is escaped for markup. A null character gives the asked name
// and an error line. The battle_id and level lines appear just during a fight; city and
// login_online follow for any character found.
std::string ShortInfo(const Character* c, std::string_view asked) {
    if (!c)
        return "login=" + std::string(asked) + "\nerror=not found\n";
    std::string s = "login=" + c->name + "\n";
    if (!c->battleId.empty())
        s += "battle_id=" + c->battleId + "\nlevel=" + Num(c->level) + "\n";
    s += "city=" + c->city + "\n";
    s += std::string("login_online=") + (c->online ? "1" : "0") + "\n";
    return s;
}

// The world's one battle is the only log there is; any other id, an empty one included, is
// compared with it and reported as not found.
std::string BattleLogPage(const World& world, std::string_view id) {
    const Battle& battle = world.TheBattle();
    if (id != battle.id)
        return HtmlPage("Лог боя", "<H3>Лог боя №" + HtmlEscape(id) + " не найден.</H3>");
    // Both teams stand in one line before "бросили вызов друг другу", each in a lower-case font
    // element with its fighters as "<B>name</B> [level]".
    auto team = [&](int t) {
        std::string s;
        bool first = true;
        for (const Character* c : world.Team(battle.id, t)) {
            if (!first)
                s += ", ";
            first = false;
            s += "<B>" + HtmlEscape(c->name) + "</B> [" + Num(c->level) + "]";
        }
        return s;
    };
    std::string b = "<H3>Лог боя №" + battle.id + "</H3>\r\n";
    b += "Тип боя: " + battle.type + ". Начало: 12:00<BR>\r\n";
    b += "<font color=blue>" + team(1) + "</font> и <font color=red>" + team(2) +
         "</font> бросили вызов друг другу.<BR>\r\n";
    const auto t1 = world.Team(battle.id, 1);
    const auto t2 = world.Team(battle.id, 2);
    // Taking front() or back() of an empty team is undefined, so the two sample turns are written
    // only when both sides have fighters. In a team of one, both calls give the same fighter.
    if (!t1.empty() && !t2.empty()) {
        b += "<font class=date>12:01</font> <B>" + HtmlEscape(t1.front()->name) +
             "</B> ударил <B>" + HtmlEscape(t2.back()->name) + "</B> на -12 [35/47]<BR>\r\n";
        b += "<font class=date>12:02</font> <B>" + HtmlEscape(t2.front()->name) +
             "</B> промахнулась по <B>" + HtmlEscape(t1.back()->name) + "</B><BR>\r\n";
    }
    b += "<font class=dsc>(Бой идёт)</font><BR>";
    return HtmlPage("Лог боя №" + battle.id, b);
}

// The heading repeats the asked id, escaped, whether or not the battle is known; only the sentence
// below it differs. The damage figures are fixed text, not taken from the log.
std::string AnalysisPage(const World& world, std::string_view id) {
    const bool known = id == world.TheBattle().id;
    return HtmlPage("Анализ боя №" + HtmlEscape(id),
                    "<H3>Анализ боя №" + HtmlEscape(id) + "</H3>\r\n" +
                        (known ? std::string("Урон команды 1: 12. Урон команды 2: 0.")
                               : std::string("Бой не найден.")));
}

// Shows the applications whose level equals the asked one exactly, in stored order. An empty level
// therefore does not mean all of them.
std::string ApplicationsPage(const World& world, std::string_view level) {
    std::string b = "<H3>Заявки на бой: " + HtmlEscape(level) + "</H3>\r\n";
    for (const Application& a : world.Applications())
        if (a.level == level)
            b += HtmlEscape(a.login) + "<BR>\r\n";
    return HtmlPage("Заявки на бой", b);
}

// The argument is the rest of the request path, shown escaped; it is not looked up, so any code
// gets a page.
std::string EncyclopediaPage(std::string_view code) {
    return HtmlPage("Энциклопедия: " + HtmlEscape(code),
                    "<H3>Энциклопедия</H3>\r\nПредмет: " + HtmlEscape(code));
}

// One "name=code" line for each character that has an avatar; the others are left out.
std::string AvatarListPage(const World& world) {
    std::string b;
    for (const Character& c : world.Characters())
        if (!c.avatar.empty())
            b += HtmlEscape(c.name) + "=" + c.avatar + "<BR>\r\n";
    return HtmlPage("Avatars", b);
}

// A piece of markup, not a page. The picture's address starts with `origin`, so it does not depend
// on the address of the page it is put into.
std::string AvatarFragment(std::string_view code, std::string_view origin) {
    return "<IMG src=\"" + std::string(origin) + "/home/varsel/foto/" + std::string(code) +
           ".gif\" width=120 height=220 border=0 alt=\"avatar " + std::string(code) + "\">";
}

// Both arguments go into the page as markup, without escaping, so they must not carry raw request
// text.
std::string SimpleSitePage(std::string_view title, std::string_view detail) {
    return HtmlPage(title, "<H3>" + std::string(title) + "</H3>\r\n" + std::string(detail));
}

// The path comes from the request and is escaped before it is shown.
std::string NotFoundPage(std::string_view path) {
    return HtmlPage("404 Not Found", "<H3>Not Found</H3>\r\n" + HtmlEscape(path));
}

std::string ErrorStatusPage(int status) {
    return HtmlPage("Ошибка " + Num(status), "<H3>Ошибка сервера " + Num(status) + "</H3>");
}

// Built at the first call and then shared by reference. StaticAnswer runs outside the game's lock;
// the language makes the first build of a local static happen once even with several threads.
const std::string& TinyGif() {
    static const std::string gif = [] {
        static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                              0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                              0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,
                                              0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                              0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
        // The length is given because the data contains zero bytes; without it the string would
        // end at the first one.
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }();
    return gif;
}

// The date class colours the times on the chat page, which links this sheet.
std::string MainCss() {
    return "BODY { background-color: #dedede; font-family: Verdana, sans-serif; font-size: 10pt }\n"
           ".date { color: #006400 }\n";
}

}  // namespace gamesim
