// Program settings that are not configuration lines: the city hosts, the outside sites, a few
// limits and what the program keeps of its windows and views. They live in settings.ini beside
// config.ex; every key, its type, default and check is one row of SettingsTable.cpp, which also
// fills a new ProgramSettings with the defaults.
#pragma once

#include "app/CityTable.h"
#include "app/ShortcutTable.h"

#include <array>
#include <string>

struct ProgramSettings {
    ProgramSettings();

    CityTable cities;
    // Outside sites: base URLs without a trailing "/" (paths such as "/varsel/" follow).
    std::string homeSite;
    std::string forumBoard;
    std::string clanSite;
    std::string clanName;
    std::string shopSite;
    std::string expTableSite;
    // Battle-log analyzers: base URLs ending with "/".
    std::string shAnalyzer;
    std::string darclanAnalyzer;
    // HTTP client time-outs in seconds.
    int httpConnectTimeout = 0;
    int httpTotalTimeout = 0;
    // network/proxy: empty = none, "http://host:port" or "socks5://host:port" (see ProxySetting).
    std::string proxy;
    // Lowest accepted major version of the browser engine; 0 = the version the build was made with.
    int minEngineMajor = 0;
    // A desktop notification with the HP alarm's text when the main window is not active.
    bool alarmNotify = false;
    // Every chat line kept in chat.db; a private message to the character while the main window
    // is not active raises a desktop notification, and with privateSound the alarm sound.
    bool chatArchive = false;
    bool chatNotifyPrivate = false;
    bool chatPrivateSound = false;
    // Zoom of the game view and of W2, and the game pages' sound off (the menu "Вид" keeps them).
    double viewZoom = 1.0;
    double w2Zoom = 1.0;
    bool viewMute = false;
    // Size and position of the main window and of W2 at the last end ("x,y,width,height"; empty:
    // as designed).
    std::string windowGeometry;
    std::string w2Geometry;
    // The size of the panels, the toolbar and W2's bar beside the desktop's own scale (1: as
    // designed).
    double panelScale = 1.0;
    // The shortcut of each row of kShortcutRows, in its order (Qt's portable text; empty: none).
    std::array<std::string, kShortcutCount> shortcuts;
};
