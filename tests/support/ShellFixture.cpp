/*
 * Supplies the fakes that panel tests run on: an HTTP client that answers from maps, settings that
 * lead to local addresses, and a fixture that assembles a ShellContext from them. FakeHttp sends
 * its synchronous and asynchronous calls through Answer, so `pages` and `failing` decide the
 * outcome of both. The fixture's constructor builds the parts in order of dependency, the context
 * last because it refers to the others.
 */
#include "support/ShellFixture.h"

#include "app/ProgramSettingsFile.h"

#include <QCoreApplication>

#include <stdexcept>

cp1251::Text FakeHttp::Get(const cp1251::Text& url) {
    // Recorded before the answer is looked up, so failed requests show in `requested` too.
    requested.push_back(url.bytes());
    HttpReply reply = Answer(url.bytes());
    if (!reply.ok)
        throw HttpError(reply.error);
    return std::move(reply.body);
}

HttpReply FakeHttp::Answer(const std::string& url) const {
    // `failing` comes first, so a url that is also in `pages` fails. Both match the exact bytes:
    // another query string is another url.
    if (failing.count(url))
        return {false, {}, "failed: " + url};
    auto it = pages.find(url);
    if (it == pages.end())
        return {false, {}, "not found: " + url};
    return {true, cp1251::Text::FromBytes(it->second), {}};
}

void FakeHttp::GetAsync(const cp1251::Text& text, HttpDone done) {
    const std::string& url = text.bytes();
    requested.push_back(url);
    if (holdAsync) {
        held.emplace_back(url, std::move(done));
        return;
    }
    // The answer is looked up when the queued call runs, so a page added after the request but
    // before the event loop turns is still served. The client has to live until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, url, done = std::move(done)] { done(Answer(url)); },
        Qt::QueuedConnection);
}

bool FakeHttp::Release(const std::string& url) {
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->first == url) {
            // The entry leaves the list before its callback runs, because the callback may make a
            // new request, and adding to `held` would invalidate the iterator.
            HttpDone done = std::move(it->second);
            held.erase(it);
            done(Answer(url));
            return true;
        }
    }
    return false;
}

void FakeHttp::ReleaseHeld() {
    // Taken out whole first: requests that the callbacks make while `holdAsync` is on land in the
    // emptied list and wait for the next release.
    auto waiting = std::move(held);
    held.clear();
    for (auto& [url, done] : waiting)
        done(Answer(url));
}

namespace {

// Replaces the city addresses and three sites and passes the rest of `s` through, so other values
// read from a settings file survive. A city with key "x" gets a path ending in /x/.
ProgramSettings TestSettings(ProgramSettings s = {}) {
    for (City& c : s.cities.cities)
        c.baseUrl = "http://127.0.0.1:1/" + c.key + "/";
    s.homeSite = "http://127.0.0.1:1/home";
    s.shAnalyzer = "http://127.0.0.1:1/sh/";
    s.darclanAnalyzer = "http://127.0.0.1:1/darclan/";
    return s;
}

}  // namespace

ShellServices FakeShellServices(const std::filesystem::path& dir, Dialogs& dialogs) {
    ShellServices s;
    s.programDir = dir;
    s.settings = TestSettings(LoadProgramSettings(dir, {}));
    s.engineVersion = "102.0.5005.177";
    s.builtEngineMajor = 102;
    s.makeBrowser = [](QObject* parent, BrowserRole) -> Browser* {
        return new FakeBrowser(parent);
    };
    s.makeNav = MakeGameNav;
    s.http = std::make_unique<FakeHttp>();
    s.dialogs = &dialogs;
    return s;
}

ShellFixture::ShellFixture()
    : settings(TestSettings()), nav(gameView, settings.cities, cacheBuster) {
    config.SetLines(DefaultConfigLines());
    errorLog = std::make_unique<ErrorLog>(Dir() / "BugsReport.txt", [this](const std::string& m) {
        dialogs.Message(cp1251::Text::FromBytes(m));
    });
    host.resize(697, 505);
    settingsModel = std::make_unique<Settings>(
        settings, Dir(), [this](const std::string& m) { errorLog->LogError(m); });
    QObject::connect(settingsModel.get(), &Settings::Changed, [this](const QString& key) {
        if (key == QLatin1String(settings::key::kUseEscForW2.data()))
            timerEscSwitches.push_back(settingsModel->Lines().useEscForW2);
    });
    // The callback reads `ctx` when it is called; `ctx` is set at the end of this constructor, so
    // nothing may store the configuration before that.
    settingsPanel =
        new SettingsPanel(&host, *settingsModel, config, [this] { return ctx->StoreConfig(); });
    browsers = std::make_unique<BrowserPool>([this](BrowserRole role) { return &Fake(role); });
    browsers->FollowSettings(*settingsModel);
    ctx.reset(
        new ShellContext{config, *errorLog, dialogs, settings, http, nav, *settingsModel, Dir()});
}

FakeBrowser& ShellFixture::Fake(BrowserRole role) {
    switch (role) {
        case BrowserRole::GameView:
            return gameView;
        case BrowserRole::W2:
            return w2View;
        case BrowserRole::Inventory:
            return backpackView;
        case BrowserRole::Chat:
            return chatView;
    }
    throw std::logic_error("no such role");
}

void ShellFixture::ShowCity(const std::string& key) {
    // index.pl is appended directly, so it relies on the closing slash that TestSettings gives
    // each city address.
    gameView.SetLocation(settings.cities.BaseUrl(key) + "index.pl", "game");
}
