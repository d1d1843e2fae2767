/*
 * Holds the fixed table of map buttons and turns single steps of a route into requests for a
 * browser frame. Small constexpr builders put the entries together, so the table is complete at
 * compile time and is not modified afterwards. A caller finds an entry with FindMapRoute, goes
 * through its Steps() in order and passes each one to BuildMapRequest. Two requests built from the
 * same step differ only by what the cacheBuster callback returns.
 */
#include "session/MapRoutes.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <string_view>

namespace {

// The body ends in "=", so the cache buster becomes the value of its last parameter:
// "setch=799&level1=" with a callback returning "123" is posted as "setch=799&level1=123".
constexpr MapStep Post(std::string_view body) {
    return {MapStep::Kind::Post, "city.pl", body, true, {}};
}
constexpr MapStep Go(std::string_view address) {
    return {MapStep::Kind::Go, {}, address, true, {}};
}
constexpr MapStep Online() {
    return {MapStep::Kind::Online, {}, "ch.pl?online=1&n=&", true, {}};
}

// `count` must equal the number of filled steps. An unused slot is not neutral: a
// value-initialised MapStep has kind Post and an empty script, so counting one would produce a
// request.
constexpr MapRoute Route(const char* button, std::string_view caption, MapGroup group, bool closes,
                         std::array<MapStep, 4> steps, std::size_t count) {
    return {button, caption, group, true, closes, steps, count};
}
constexpr MapRoute Route(const char* button, std::string_view caption, MapGroup group, bool closes,
                         MapStep a, MapStep b, MapStep c) {
    return Route(button, caption, group, closes, {a, b, c, {}}, 3);
}

// Every building hall is entered from the hall of level 1.
constexpr MapRoute Hall(const char* button, std::string_view caption, MapGroup group,
                        std::string_view body) {
    // The order matters: the level 1 hall, then the target, then the refresh of the "online" frame
    // once the move has been requested.
    return Route(button, caption, group, true, Post("setch=799&level1="), Post(body), Online());
}
// Central square buildings are entered from the square (level 100).
constexpr MapRoute Square(const char* button, std::string_view caption, std::string_view level) {
    return Route(button, caption, MapGroup::Square, true, Go("city.pl?level100="), Go(level),
                 Online());
}
// Buildings of the street are entered from the street (level 107).
constexpr MapRoute Street(const char* button, std::string_view caption, std::string_view level) {
    return Route(button, caption, MapGroup::Strashilkin, true, Go("city.pl?level107="), Go(level),
                 Online());
}

// With the cache buster off, the encoded word alone completes "top=".
constexpr MapStep kBackToHall{MapStep::Kind::Go, {}, "main.pl?top=", false, "Вернуться"_wv};

// XPButton19 has `reacts` false and no steps, so its Steps() is empty. The two Streets entries
// react but leave the map open. XPButton39 fills all four slots of the array, so a longer route
// needs a larger array in MapRoute and in Route().
constexpr MapRoute kRoutes[] = {
    Hall("XPButton6", "Зал войнов 1"_wv, MapGroup::Halls, "setch=799&level5="),
    Hall("XPButton7", "Зал войнов 2"_wv, MapGroup::Halls, "setch=799&level6="),
    Hall("XPButton8", "Зал войнов 3"_wv, MapGroup::Halls, "setch=799&level7="),
    Hall("XPButton9", "Рыцарский зал"_wv, MapGroup::Halls, "setch=799&level9="),
    Hall("XPButton10", "Торговый зал"_wv, MapGroup::Halls, "setch=799&level8="),
    Hall("XPButton11", "Секретка"_wv, MapGroup::Halls, "setch=799&level50="),
    Hall("XPButton12", "Башня рыц. маг."_wv, MapGroup::Halls, "setch=799&level10="),
    Route("XPButton21", "Новички 1"_wv, MapGroup::Newcomers, true, Post("setch=799&level1="),
          kBackToHall, Online()),
    Hall("XPButton22", "Новички 2"_wv, MapGroup::Newcomers, "setch=799&level2="),
    Hall("XPButton23", "Новички 3"_wv, MapGroup::Newcomers, "setch=799&level3="),
    Hall("XPButton24", "Новички 4"_wv, MapGroup::Newcomers, "setch=799&level4="),
    Square("XPButton14", "Магазин"_wv, "city.pl?level102="),
    Square("XPButton15", "Рем. мастерская"_wv, "city.pl?level101="),
    Square("XPButton16", "Комок"_wv, "city.pl?level105="),
    Square("XPButton17", "КаZино"_wv, "city.pl?level104="),
    Square("XPButton18", "Почта"_wv, "city.pl?level106="),
    {"XPButton19", "ЗАГС"_wv, MapGroup::Square, false, false, {}, 0},
    Square("XPButton20", "Вокзал"_wv, "city.pl?level103="),
    Route("XPButton13", "Центральная пл."_wv, MapGroup::Streets, false,
          {Go("city.pl?level100="), Online(), {}, {}}, 2),
    Route("XPButton39", "Страшилкин str."_wv, MapGroup::Streets, false,
          {MapStep{MapStep::Kind::Post, "main.pl", "setch=190&level100=", true, {}},
           Go("city.pl?level100="), Go("city.pl?level107="), Online()},
          4),
    Street("XPButton40", "Башня смерти"_wv, "city.pl?level109="),
    Street("XPButton38", "Банк"_wv, "city.pl?level110="),
};

}  // namespace

std::span<const MapRoute> MapRoutes() {
    return kRoutes;
}

// Compares the characters of the names, exactly and with case, so each `button` in the table must
// be a non-null string. The pointer returned refers to static storage and stays valid.
const MapRoute* FindMapRoute(std::string_view button) {
    for (const MapRoute& r : kRoutes)
        if (button == r.button)
            return &r;
    return nullptr;
}

MapRequest BuildMapRequest(const MapStep& step, const std::function<std::string()>& cacheBuster) {
    // The step only views its text; the request gets its own copy. The callback is called at most
    // once, and not at all for a step such as kBackToHall.
    std::string data(step.text);
    if (step.cacheBuster)
        data += cacheBuster();
    if (!step.word.empty())
        data += text::PercentEncode(step.word);
    switch (step.kind) {
        case MapStep::Kind::Post:
            return {MapRequest::Kind::PostFrame, "main", std::string(step.script), std::move(data)};
        case MapStep::Kind::Online:
            return {MapRequest::Kind::NavigateFrame, "online", {}, std::move(data)};
        case MapStep::Kind::Go:
            // Go shares the return below the switch: "city.pl?level102=" with a callback returning
            // "7" loads "city.pl?level102=7" in "main".
            break;
    }
    return {MapRequest::Kind::NavigateFrame, "main", {}, std::move(data)};
}
