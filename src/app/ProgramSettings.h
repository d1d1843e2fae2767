// Program settings that are not configuration lines: the city hosts, the outside sites and a few
// limits. They live in settings.ini beside config.ex; every value has a default.
#pragma once

#include "app/CityTable.h"

#include <string>

struct ProgramSettings {
    CityTable cities = CityTable::WithDefaults();
    // Outside sites: base URLs without a trailing "/" (paths such as "/varsel/" follow).
    std::string homeSite = "http://varsel.example";
    std::string forumBoard = "http://forum.varsel.example";
    std::string clanSite = "http://clan.example";
    std::string clanName = "Clan";
    std::string shopSite = "http://shops.example";
    std::string expTableSite = "http://exptable.example";
    // Battle-log analyzers: base URLs ending with "/".
    std::string shAnalyzer = "http://sh.example/";
    std::string darclanAnalyzer = "http://darclan.example/";
    // HTTP client time-outs in seconds.
    int httpConnectTimeout = 10;
    int httpTotalTimeout = 30;
    // network/proxy: empty = none, "http://host:port" or "socks5://host:port" (see ProxySetting).
    std::string proxy;
    // Lowest accepted major version of the browser engine; 0 = the version the build was made with.
    int minEngineMajor = 0;
    // A desktop notification with the HP alarm's text when the main window is not active.
    bool alarmNotify = true;
    // Size and position of the main window and of W2 at the last end ("x,y,width,height"; empty:
    // as designed).
    std::string windowGeometry;
    std::string w2Geometry;
};
