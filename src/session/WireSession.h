// The game session's panels on the main window: login with the saved logins, the mini-map.
#pragma once

class LoginPanel;
class MapPanel;
class ShellHost;

struct SessionFeature {
    LoginPanel* loginPanel = nullptr;  // what follows a login connects to LoggedIn()
    MapPanel* map = nullptr;
};

SessionFeature WireSession(ShellHost& host);
