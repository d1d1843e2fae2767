/*
 * Sends frame requests to the main browser and copies page markup out for its readers. The city is
 * derived from the browser's current address at each post, so no city is remembered here.
 */
#include "session/GameNav.h"

#include "browser/Browser.h"
#include "session/CacheBuster.h"

std::string GameNav::CityBaseUrl() const {
    return CityBaseUrlFor(m_gameView.LocationUrl().bytes(), m_cities);
}

void GameNav::NavigateFrame(const cp1251::Text& frame, const cp1251::Text& address) {
    m_gameView.NavigateFrame(frame, address);
}

void GameNav::PostFrame(const cp1251::Text& script, const cp1251::Text& frame,
                        const cp1251::Text& body) {
    m_gameView.Post(cp1251::Text::FromBytes(CityBaseUrl()) + script, frame, body);
}

std::string DocumentText(const Browser& browser, std::string& holder) {
    holder.clear();
    const cp1251::Text markup = browser.DocumentMarkup();
    if (markup.empty())
        return {};
    // The 4 extra bytes are the two leading spaces and the closing CR LF.
    holder.reserve(markup.size() + 4);
    holder += "  ";
    holder += markup.bytes();
    holder += "\r\n";
    return holder;
}

std::shared_ptr<GameNav> MakeGameNav(Browser& gameView, const CityTable& cities) {
    struct Owner {
        Owner(Browser& b, const CityTable& c) : nav(b, c, cacheBuster) {}
        CacheBuster cacheBuster;  // before the navigation that refers to it
        GameNav nav;
    };
    auto owner = std::make_shared<Owner>(gameView, cities);
    // An aliasing pointer: it points at nav but keeps the whole Owner alive, generator included.
    return {owner, &owner->nav};
}
