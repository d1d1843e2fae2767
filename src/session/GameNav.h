// Loading game scripts into the main browser's frames and reading the browsers' pages.
#pragma once

#include "app/CityTable.h"
#include "common/Cp1251Text.h"
#include "session/CacheBuster.h"
#include "session/CityResolution.h"

#include <memory>
#include <string>

class Browser;

class GameNav {
public:
    GameNav(Browser& gameView, const CityTable& cities, CacheBuster& cacheBuster)
        : m_gameView(gameView), m_cities(cities), m_cacheBuster(cacheBuster) {}

    // Base URL of the city the main browser shows; empty when it shows no game page. The bytes,
    // for the cores that build addresses on it: an address of the city table, plain ASCII.
    [[nodiscard]] std::string CityBaseUrl() const;
    // `address` is relative to the game host ("battle.pl?" + number), never absolute.
    void NavigateFrame(const cp1251::Text& frame, const cp1251::Text& address);
    // Posts `body` to CityBaseUrl() + `script` into `frame`; the body goes as it is.
    void PostFrame(const cp1251::Text& script, const cp1251::Text& frame, const cp1251::Text& body);
    [[nodiscard]] std::string CacheBusterText() { return m_cacheBuster.Next(); }

    [[nodiscard]] const CityTable& Cities() const { return m_cities; }
    [[nodiscard]] Browser& GameView() { return m_gameView; }

private:
    Browser& m_gameView;  // WebB
    const CityTable& m_cities;
    CacheBuster& m_cacheBuster;
};

// The page of `browser` as the game-page readers see it: two spaces, the root element in legacy
// markup form, CR LF. `holder` keeps the text until the next read; with no document both the
// result and the holder are empty.
std::string DocumentText(const Browser& browser, std::string& holder);

// A GameNav over `gameView` with a request-number generator of its own, for the run.
[[nodiscard]] std::shared_ptr<GameNav> MakeGameNav(Browser& gameView, const CityTable& cities);
