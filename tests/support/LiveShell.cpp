/*
 * Builds a complete main window inside the test process and drives it against the emulator. The
 * constructor writes a packed default configuration to the program folder, points the site
 * addresses at `sim` and moves the services, with a real HTTP client and a browser factory, into
 * MainWindow; features are wired before Start. The login helpers type into the real panel and run
 * the event loop until the answers have arrived. The engine browsers share one profile owned here,
 * which fixes the order of destruction.
 */
#include "support/LiveShell.h"

#include "app/BrowserPool.h"
#include "app/ConfigBase64.h"
#include "app/ConfigStore.h"
#include "browser/LazyBrowser.h"
#include "browser/WebEngineBrowser.h"
#include "common/QtText.h"
#include "net/CurlHttpClient.h"
#include "program/Composition.h"
#include "session/GameNav.h"
#include "session/LoginPanel.h"
#include "support/Wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWebEngineProfile>
#include <cstdlib>
#include <fstream>
#include <utility>

LiveShell::LiveShell(bool start, const std::function<void(ProgramSettings&)>& adjust,
                     int idleReleaseMs, GameSim::Options simOptions)
    : sim(std::move(simOptions)) {
    // The password key of the test user lives in the test's own folder.
    setenv("XDG_CONFIG_HOME", m_xdg.path().toLocal8Bit().constData(), 1);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the window is built.
    std::ofstream(Dir() / "config.ex", std::ios::binary)
        << config_base64::Pack(ConfigStore::JoinPlain(DefaultConfigLines()));

    ShellServices s;
    s.programDir = Dir();
    for (City& c : s.settings.cities.cities)
        c.baseUrl = sim.BaseUrl(c.key);
    s.settings.homeSite = sim.HomeUrl();
    s.settings.forumBoard = sim.ForumBoardUrl();
    s.settings.clanSite = sim.ClanUrl();
    s.settings.shopSite = sim.ShopUrl();
    s.settings.expTableSite = sim.ExpTableUrl();
    s.settings.shAnalyzer = sim.ShUrl();
    s.settings.darclanAnalyzer = sim.DarclanUrl();
    if (adjust)
        adjust(s.settings);
    s.engineVersion = "102.0.5005.177";
    s.builtEngineMajor = 102;
    m_profile = MakeBrowserProfile(QString());
    // Any negative value selects the program's own time; 0 is passed on as 0.
    const int idle = idleReleaseMs < 0 ? kHiddenIdleReleaseMs : idleReleaseMs;
    // The inner factory reads m_profile through `this` when it is called, so a browser made later
    // still gets the shared profile.
    s.makeBrowser = [this, idle](QObject* parent, BrowserRole role) -> Browser* {
        return MakeRoleBrowser(
            role, parent,
            [this](QObject* owner) -> Browser* { return new WebEngineBrowser(m_profile, owner); },
            idle);
    };
    s.makeNav = MakeGameNav;
    s.http = std::make_unique<CurlHttpClient>(5000, 10000, std::string(), DeliverOnEventLoop);
    s.dialogs = &dialogs;
    // `s` is moved from here on. The dialogs pointer stays borrowed: the member is declared before
    // m_form and so outlives the window.
    m_form = std::make_unique<MainWindow>(std::move(s));
    WireFeatures(*m_form);
    if (start)
        Start();
}

LiveShell::~LiveShell() {
    m_form.reset();  // every browser before its profile
    delete m_profile;
}

void LiveShell::Start() {
    m_form->Start();
    m_form->show();
}

bool LiveShell::EnterFromPanel(const std::string& login, const std::string& password) {
    LoginPanel* panel = LoginPanel::Find(m_form->PanelHost());
    if (!panel)
        return false;
    panel->OpenLoginPanel();
    panel->LoginEdit()->setText(ToQString(login));
    panel->PasswordEdit()->setText(ToQString(password));
    // sendEvent delivers synchronously, so the panel has handled Enter before the call returns and
    // the event can live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(panel->PasswordEdit(), &enter);
    return true;
}

bool LiveShell::LoginFromPanel(const std::string& login, const std::string& password,
                               int timeoutMs) {
    // The frameset's document-complete comes after its frames' loads: a test that clears the
    // request record afterwards sees none of them arrive late.
    bool framesetComplete = false;
    // Connected before the login is sent, so a fast load cannot be missed. The latest
    // document-complete decides: a page without /index.pl sets the flag back to false.
    const QMetaObject::Connection watch = QObject::connect(
        &Form().Browsers().Get(BrowserRole::GameView), &Browser::DocumentComplete, [&] {
            framesetComplete = Form()
                                   .Browsers()
                                   .Get(BrowserRole::GameView)
                                   .LocationUrl()
                                   .bytes()
                                   .find("/index.pl") != std::string::npos;
        });
    // Without a panel the && stops here and the result is false at once, with no wait.
    const bool ok =
        EnterFromPanel(login, password) &&
        WaitUntil([&] { return framesetComplete && !Ctx().nav.CityBaseUrl().empty(); }, timeoutMs);
    // The lambda refers to a local flag, so the connection has to go before the return, after a
    // time-out too.
    QObject::disconnect(watch);
    return ok;
}

bool LiveShell::WaitForRequest(const std::string& normPath, std::size_t count, int timeoutMs) {
    // Compares the total in the record: with `count` 2 and one request already there, it waits for
    // one more.
    return WaitUntil([&] { return sim.RequestsTo(normPath).size() >= count; }, timeoutMs);
}
