#include "desktop/WireDesktop.h"

#include "app/BrowserPool.h"
#include "app/CommandLine.h"
#include "app/ConfigStore.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "desktop/DesktopCore.h"
#include "desktop/DesktopView.h"
#include "desktop/ProfileWindow.h"
#include "session/LoginPanel.h"
#include "session/SavedLogins.h"
#include "session/WireSession.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

namespace {

// The start page of our own, from the program's resources, with the saved logins of now.
std::string StartPage(const ShellContext& ctx) {
    QFile file(QStringLiteral(":/desktop/StartPage.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray utf8 = file.readAll();
    std::vector<std::pair<int, std::string>> logins;
    for (int k = 1; k <= saved_logins::kSlots; ++k)
        logins.emplace_back(k, ctx.config.Read(saved_logins::LoginLine(k)).bytes());
    return desktop::BuildStartPage(cp1251::FromUtf8(std::string_view(utf8.data(), utf8.size())),
                                   Browser::kLocalLinkPrefix, logins, ProgramVersion());
}

}  // namespace

DesktopView* WireDesktop(ShellHost& host, const SessionFeature& session, QWidget* w2Window) {
    ShellContext& ctx = host.Context();
    Browser& game = host.Browsers().Get(BrowserRole::GameView);
    auto* view =
        new DesktopView(ctx,
                        {host.OwnerWindow(), [&host] { return host.Tray(); },
                         [&host] { host.ShowMainWindow(); }, [&host] { host.ToggleKeysList(); }},
                        game, w2Window);
    host.AddMenuEntries(MenuPlace::ViewMenu, {view->Menu()->menuAction()});
    if (QSystemTrayIcon* tray = host.Tray(); tray && tray->contextMenu())
        tray->contextMenu()->addMenu(view->Menu());

    // Before the first login the game view shows the start page: after the configuration is
    // loaded, so the saved logins are there. Its links count only while it is shown: a game
    // page linking to the same addresses logs nobody in.
    auto shown = std::make_shared<bool>(false);
    const auto showStartPage = [&ctx, &game, shown] {
        const std::string page = StartPage(ctx);
        if (!page.empty())
            game.WriteDocument(cp1251::Text::FromBytes(page));
        *shown = !page.empty();
    };
    host.OnStartup(StartupPhase::AfterLoad, showStartPage);
    QObject::connect(&game, &Browser::BeforeNavigate, view, [shown] { *shown = false; });
    if (LoginPanel* loginPanel = session.loginPanel) {
        // Its links name slots: after a removal the old page's links would log in the pair that
        // moved up.
        QObject::connect(loginPanel, &LoginPanel::SavedLoginsChanged, view, [shown, showStartPage] {
            if (*shown)
                showStartPage();
        });
        QObject::connect(&game, &Browser::LocalLinkClicked, loginPanel,
                         [loginPanel, shown](const cp1251::Text& url) {
                             if (!*shown)
                                 return;
                             const desktop::StartLink link =
                                 desktop::ParseStartLink(Browser::kLocalLinkPrefix, url.bytes());
                             if (link.kind == desktop::StartLink::Kind::Saved)
                                 loginPanel->EnterWithSavedLogin(link.slot);  // as N01..N05 do
                             else if (link.kind == desktop::StartLink::Kind::New)
                                 loginPanel->OpenLoginPanel();
                         });
    }
    WireProfileWindow(host);
    return view;
}
