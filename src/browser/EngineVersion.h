#pragma once

#include <string>

// The browser engine's version ("102.0.5005.177"): what the program checks at start-up.
[[nodiscard]] std::string EngineVersion();
