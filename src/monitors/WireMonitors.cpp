/*
 * Builds the HP timer panel and the online monitor and ties them to the host's toolbar, settings,
 * login and start-up steps. Both get what they need from outside as callbacks, which read the
 * menu, settings and windows at the moment of the call. The online check is started from two
 * signals, a changed setting and a login, while the restore hooks put both monitors into their
 * starting state.
 */
#include "monitors/WireMonitors.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "app/StartupSnapshot.h"
#include "common/QtText.h"
#include "monitors/DesktopNotification.h"
#include "monitors/HpTimerPanel.h"
#include "monitors/OnlineMonitor.h"
#include "session/LoginPanel.h"
#include "session/WireSession.h"
#include "talvik/TalvikImports.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

// Caption of entry k (1..30) of the main menu "БКовцы"; item 0 is the list editor. The contacts
// keep the plain name as the item's data (the caption has its ampersands doubled).
std::string AcquaintanceEntry(const QPointer<QMenu>& menu, int k) {
    if (!menu)
        return {};
    const QList<QAction*> items = menu->actions();
    // Index 0 is refused because it is the editor, not a person. With 12 actions in the menu, 11
    // is the last valid k; beyond it the empty name makes the pass skip the entry.
    if (k < 1 || k >= items.size())
        return {};
    const QAction* item = items[k];
    const QVariant name = item->data();
    return FromQString(name.isValid() ? name.toString() : item->text());
}

HpAlarmOutputs AlarmOutputs(ShellHost& host) {
    // The callbacks keep this plain pointer and a reference to the host, so both must outlive the
    // panel that holds them.
    QMainWindow* window = host.OwnerWindow();
    HpAlarmOutputs o;
    // Captures nothing, so the worker thread it runs on reaches no window or host object through
    // it.
    o.playSound = [](const std::string& name) { talvik::PlaySound(name); };
    o.mainWindowShowing = [window] { return window->isVisible(); };
    o.showMainWindow = [&host] { host.ShowMainWindow(); };
    o.mainWindowActive = [window] { return window->isActiveWindow(); };
    // Read once, while wiring. When it is off, notify stays an empty function, and calling that
    // would throw, so it has to be tested first.
    if (host.Context().settings.alarmNotify) {
        QPointer<QSystemTrayIcon> tray = host.Tray();
        o.notify = [tray, window](const std::string& text) {
            NotifyThroughTray(tray, window->windowTitle(), ToQString(text));
        };
    }
    return o;
}

}  // namespace

MonitorsFeature WireMonitors(ShellHost& host, const SessionFeature& session) {
    ShellContext& ctx = host.Context();
    QWidget* panels = host.PanelHost();

    auto* hpTimer = new HpTimerPanel(panels, ctx, AlarmOutputs(host));
    host.PlacePanel(*hpTimer, ToolbarSlot::HpTimer, QPoint(0, 2));
    QObject::connect(&host.Toolbar(ToolbarSlot::HpTimer), &ClickLabel::clicked, hpTimer,
                     &HpTimerPanel::ToggleHpTimerPanel);
    // From its alarm outputs on; it ends itself where a line of its numbers is not one.
    host.OnRestore(cfg::kAlarmSound,
                   [hpTimer](const StartupSnapshot& s) { hpTimer->RestoreHpTimer(s); });

    // Held as a QPointer because the lambda below may run after the menu is gone;
    // AcquaintanceEntry then returns an empty name.
    const QPointer<QMenu> people = &host.Menu(MenuId::Acquaintances);
    const QPointer<LoginPanel> loginPanel = session.loginPanel;
    Settings& model = ctx.settingsModel;
    OnlineMonitor::Sources sources{
        [people](int k) { return AcquaintanceEntry(people, k); },
        [&model] { return model.Lines().checkOnline; },
        [loginPanel] { return loginPanel ? loginPanel->CurrentLogin() : std::string(); }};
    auto* online =
        new OnlineMonitor(host.OwnerWindow(), ctx, host.Browsers().Get(BrowserRole::GameView),
                          &host.Toolbar(ToolbarSlot::Online), std::move(sources));
    host.OnStartup(StartupPhase::BeforeLoad, [online] { online->HideOnlineMenu(); });
    // The items hidden again once the restore has run to its end.
    host.OnRestore(StartupSnapshot::kEnd,
                   [online](const StartupSnapshot&) { online->HideOnlineMenu(); });
    // Changed reports every key, hence the filter. Naming the monitor as context ends the
    // connection when it is destroyed.
    QObject::connect(&model, &Settings::Changed, online, [online](const QString& key) {
        if (key == QLatin1String(settings::key::kCheckOnline.data()))
            online->CheckOnlineSwitched();
    });
    if (loginPanel)
        QObject::connect(loginPanel, &LoginPanel::LoggedIn, online, [online, &model] {
            // Tested here although StartOnlineCheck tests it too: with the setting off, that call
            // would still clear the items and stop the five-minute timer.
            if (model.Lines().checkOnline)
                online->StartOnlineCheck();
        });
    return {hpTimer, online};
}
