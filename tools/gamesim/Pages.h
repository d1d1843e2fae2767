// The emulator's pages, built as UTF-8 HTML (the server sends them as Windows-1251). Pages that
// the program reads carry the game's markers in a shape that survives the browser's legacy
// serialisation: explicit TBODY where a marker spans "</TBODY></TABLE>", attribute order and
// quoting as the markers need them, no whitespace inside a marker.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "World.h"

namespace gamesim {

// A complete page with the charset declaration; `head` goes into HEAD after the title.
[[nodiscard]] std::string HtmlPage(std::string_view title, std::string_view body,
                                   std::string_view head = {});

// The sites' start page: links to each city's host (pairs of city key and base URL).
[[nodiscard]] std::string RootPage(std::string_view origin,
                                   const std::vector<std::pair<std::string, std::string>>& cities);
[[nodiscard]] std::string CityStartPage(std::string_view city);
[[nodiscard]] std::string LoginErrorPage();
[[nodiscard]] std::string NotAuthorizedPage();
// A character's request that reached another city's host.
[[nodiscard]] std::string WrongCityPage(const Character& who, std::string_view hostCity);
// A script asked with a method or content type it does not take (405, 415).
[[nodiscard]] std::string MethodRefusalPage(int status);
// The frameset; its top.rld hook loads the chat frame again `chatRefreshMs` after the chat page
// asks (0: never).
[[nodiscard]] std::string FramesetPage(std::string_view city, int chatRefreshMs);
[[nodiscard]] std::string RoomPage(const World& world, const Character& who, std::string_view city,
                                   std::string_view message);
[[nodiscard]] std::string InventoryPage(const Character& who, std::string_view message);
[[nodiscard]] std::string BattlePage(const World& world, const Character& who);
[[nodiscard]] std::string OnlinePage(const World& world, const Character& who);
// The chat of the reader's room.
[[nodiscard]] std::string ChatPage(const World& world, const Character& reader);
[[nodiscard]] std::string InfoPage(const World& world, const Character& c);
[[nodiscard]] std::string UnknownCharacterPage(std::string_view name);
// The short answer of "inf.pl?short=1": "key=value" lines split by a single line feed; a fighter's
// answer holds "battle_id=" and, on the next line, "level=".
[[nodiscard]] std::string ShortInfo(const Character* c, std::string_view asked);
[[nodiscard]] std::string BattleLogPage(const World& world, std::string_view id);
[[nodiscard]] std::string AnalysisPage(const World& world, std::string_view id);
[[nodiscard]] std::string ApplicationsPage(const World& world, std::string_view level);
[[nodiscard]] std::string EncyclopediaPage(std::string_view code);

// The program's home site and the other outside sites.
[[nodiscard]] std::string AvatarListPage(const World& world);
[[nodiscard]] std::string AvatarFragment(std::string_view code, std::string_view origin);
[[nodiscard]] std::string SimpleSitePage(std::string_view title, std::string_view detail);
[[nodiscard]] std::string NotFoundPage(std::string_view path);
[[nodiscard]] std::string ErrorStatusPage(int status);

// A 1x1 transparent GIF and the game's style sheet.
[[nodiscard]] const std::string& TinyGif();
[[nodiscard]] std::string MainCss();

}  // namespace gamesim
