// The engine through the proxy of the settings (VARSEL_PROXY_SCHEME "http" or "socks5"): the
// engine reads the application proxy once, so each scheme runs in a process of its own.
#include "browser/WebEngineBrowser.h"
#include "net/ProxySetting.h"

#include "support/TestProxy.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QWebEngineProfile>

#include <cstdlib>
#include <memory>

namespace {

// The initialiser runs during static initialisation, before main, so the engine environment is
// prepared before any test body creates a profile.
const bool s_engineReady = [] {
    PrepareEngineEnvironment();
    return true;
}();

}  // namespace

TEST(EngineProxy, PagesOfANameNobodyResolvesComeThroughTheProxy) {
    ASSERT_TRUE(s_engineReady);
    const char* env = std::getenv("VARSEL_PROXY_SCHEME");
    const std::string scheme = env ? env : "http";
    TestProxy proxy;
    const auto setting = ParseProxySetting(scheme + "://127.0.0.1:" + std::to_string(proxy.Port()));
    ASSERT_TRUE(setting);
    UseEngineProxy(*setting);

    QWebEngineProfile* profile = MakeBrowserProfile(QString());
    {
        // The inner block destroys the browser first; the profile it was built on is deleted only
        // afterwards.
        WebEngineBrowser browser(profile);
        QSignalSpy done(&browser, &Browser::DocumentComplete);
        browser.Navigate("http://capitalcity.proxied.example/main.pl?edit=1"_gt);
        ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }, 20000));
        EXPECT_NE(browser.DocumentMarkup().bytes().find("proxied"), std::string::npos)
            << browser.DocumentMarkup();
    }
    delete profile;

    // The name cannot be resolved locally, so the proxy must receive it. An HTTP proxy gets the
    // whole address in the request line. A SOCKS5 proxy is told host and port when the connection
    // opens, here capitalcity.proxied.example:80, and the request line then holds only the path.
    // One match is enough, since the engine may send other requests too.
    bool found = false;
    for (const auto& seen : proxy.Requests()) {
        EXPECT_EQ(seen.via, scheme);
        if (scheme == "http")
            found |= seen.requestLine ==
                     "GET http://capitalcity.proxied.example/main.pl?edit=1 HTTP/1.1";
        else
            found |= seen.destination == "capitalcity.proxied.example:80" &&
                     seen.requestLine == "GET /main.pl?edit=1 HTTP/1.1";
    }
    EXPECT_TRUE(found);
}
