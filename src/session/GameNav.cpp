#include "session/GameNav.h"

#include "browser/Browser.h"
#include "session/CacheBuster.h"

std::string GameNav::CityBaseUrl() const {
    return CityBaseUrlFor(m_gameView.LocationUrl(), m_cities);
}

void GameNav::NavigateFrame(const std::string& frame, const std::string& address) {
    m_gameView.NavigateFrame(frame, address);
}

void GameNav::PostFrame(const std::string& script, const std::string& frame,
                        const std::string& body) {
    m_gameView.Post(CityBaseUrl() + script, frame, body);
}

std::string DocumentText(const Browser& browser, std::string& holder) {
    holder.clear();
    const std::string markup = browser.DocumentMarkup();
    if (markup.empty())
        return {};
    holder.reserve(markup.size() + 4);
    holder += "  ";
    holder += markup;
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
    return {owner, &owner->nav};
}
