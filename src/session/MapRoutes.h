// The mini-map's places: for each button the requests that walk the character there, the
// intermediate rooms first, each followed by a refresh of the "online" frame.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct MapStep {
    enum class Kind {
        Post,    // PostFrame(script, "main", text + CB)
        Go,      // NavigateFrame("main", text + CB), or text + the percent-encoded word
        Online,  // NavigateFrame("online", "ch.pl?online=1&n=&" + CB)
    };
    Kind kind;
    std::string_view script;  // Post only
    std::string_view text;
    bool cacheBuster = true;
    std::string_view word;  // Go without a number: a fixed word that ends the address
};

// The group box (or sub-panel) a button sits in.
enum class MapGroup { Halls, Newcomers, Square, Streets, Strashilkin };

struct MapRoute {
    const char* button;        // object name
    std::string_view caption;  // Windows-1251
    MapGroup group;
    bool reacts;  // false: the button has no click reaction at all
    bool closes;  // the handler ends by hiding the map
    std::array<MapStep, 4> steps;
    std::size_t stepCount;

    [[nodiscard]] std::span<const MapStep> Steps() const { return {steps.data(), stepCount}; }
};

// Every place button of the map, in display order within its group.
[[nodiscard]] std::span<const MapRoute> MapRoutes();
// The route of a button; null for an unknown object name.
[[nodiscard]] const MapRoute* FindMapRoute(std::string_view button);

struct MapRequest {
    enum class Kind { NavigateFrame, PostFrame };
    Kind kind;
    std::string frame;
    std::string script;  // PostFrame only
    std::string data;    // NavigateFrame: the address; PostFrame: the body
};

// The request of one step; `cacheBuster` is drawn here, at the moment the request is built.
[[nodiscard]] MapRequest BuildMapRequest(const MapStep& step,
                                         const std::function<std::string()>& cacheBuster);
