// The monitors on the main window: the HP timer panel with its alarm, opened from the toolbar
// label "Таймер", and the acquaintances-online monitor of the toolbar label XPLabel7.
#pragma once

class HpTimerPanel;
class OnlineMonitor;
class ShellHost;
struct SessionFeature;

struct MonitorsFeature {
    HpTimerPanel* hpTimer = nullptr;
    OnlineMonitor* online = nullptr;
};

// `session`: a login starts the online check when the setting is on.
MonitorsFeature WireMonitors(ShellHost& host, const SessionFeature& session);
