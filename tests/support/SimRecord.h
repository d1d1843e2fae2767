// Reading the emulator's request record in tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A text field of a recorded request ("" when absent).
inline std::string Utf8(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The decoded value of a query or body parameter of a recorded request.
inline std::string Param(const nlohmann::json& request, const std::string& key) {
    for (const auto& kv : request["params"])
        if (kv.size() == 2 && Utf8(kv[0]) == key)
            return Utf8(kv[1]);
    return {};
}
