/*
 * Creates the contacts, the information links and the W2 window, and connects them to the host's
 * menus, toolbar, hotkeys and browsers. Contacts and links come first because W2Window takes both
 * by reference and puts them into its own menus.
 */
#include "w2/WireW2.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/HotkeyTimer.h"
#include "app/PopupPanel.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "browser/Browser.h"
#include "talvik/TalvikImports.h"
#include "w2/Contacts.h"
#include "w2/InfoLinks.h"
#include "w2/W2Window.h"

#include <QMainWindow>

W2Feature WireW2(ShellHost& host) {
    ShellContext& ctx = host.Context();
    Browser& gameView = host.Browsers().Get(BrowserRole::GameView);
    Browser& w2Browser = host.Browsers().Get(BrowserRole::W2);
    QMainWindow* window = host.OwnerWindow();
    auto* contacts = new Contacts(ctx, w2Browser, host.PanelHost(), window);
    auto* links = new InfoLinks(ctx, w2Browser, window);
    // Both opened from the menus.
    host.PlacePanel(*contacts->ContactsEditor(), QPoint(180, 60));
    host.PlacePanel(*contacts->CharacterSearch(), QPoint(200, 60));
    host.AddMenuEntries(MenuPlace::Contacts, contacts->MenuEntries());
    host.AddMenuEntries(MenuPlace::InformationLinks,
                        links->MenuEntries(contacts->FindCharacterItem()));
    // W2Window's constructor loads the same menu during the wiring; this loads it again in the
    // AfterLoad phase.
    host.OnStartup(StartupPhase::AfterLoad, [contacts] { contacts->LoadContactsMenu(); });

    // Fits talvik::Strength to the callback that W2 hands on to RewriteInfoPage, converting the
    // result to int.
    auto bd1dll = [](const std::string& page, const char* key) {
        return int(talvik::Strength(page, key));
    };
    auto* w2 = new W2Window(ctx, w2Browser, *contacts, *links, bd1dll, window);
    // Once the bar is scaled, W2's resize handler divides its width by the factor.
    host.FollowPanelScale(*w2->Bar());
    host.FollowPanelScale(*w2->SymbolPanel());
    QObject::connect(contacts, &Contacts::ShowW2Requested, w2, &W2Window::ShowWindow);
    QObject::connect(contacts, &Contacts::HideW2Requested, w2, &QWidget::hide);
    // Holds a reference to host, which must therefore outlive window, the object this connection
    // ends with.
    QObject::connect(contacts, &Contacts::ShowMainWindowRequested, window,
                     [&host] { host.ShowMainWindow(); });
    QObject::connect(&host.Toolbar(ToolbarSlot::W2Window), &ClickLabel::clicked, w2,
                     &W2Window::ShowWindow);
    QObject::connect(&host.Hotkeys(), &HotkeyTimer::KeyHeld, w2, [w2, window](int key) {
        // Tab is ignored while the main window is hidden.
        if (key == Qt::Key_Tab && window->isVisible())
            w2->ShowWindow();
    });
    // The main window's new windows go to W2 unless "Не использовать W2" is checked.
    QObject::connect(&gameView, &Browser::NewWindow, w2,
                     [&ctx, &w2Browser](NewWindowRequest& request) {
                         // Read at each request, so a changed setting applies from the next new
                         // window on. When it is checked, the request passes through untouched.
                         if (!ctx.settingsModel.Lines().dontUseW2)
                             request.openIn = &w2Browser;
                     });
    return {w2, contacts, links};
}
