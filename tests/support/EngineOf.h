// The engine browser behind one of the program's browsers, for end-to-end tests that look into
// its page. Every role's engine browser is made on its first request.
#pragma once

#include "browser/WebEngineBrowser.h"

#include <stdexcept>
#include <string>

inline WebEngineBrowser& EngineOf(Browser& browser) {
    if (auto* engine = qobject_cast<WebEngineBrowser*>(&browser))
        return *engine;
    if (auto* engine = browser.findChild<WebEngineBrowser*>(QString(), Qt::FindDirectChildrenOnly))
        return *engine;
    throw std::logic_error("no engine browser behind " + browser.objectName().toStdString() +
                           " yet (made on its first request)");
}
