// The game session's panels on the main window: login with the saved logins, the mini-map.
#pragma once

class AutorizePanel;
class PanelMap;
class ShellHost;

struct SessionFeature {
    AutorizePanel* autorize = nullptr;  // what follows a login connects to LoggedIn()
    PanelMap* map = nullptr;
};

SessionFeature WireSession(ShellHost& host);
