// The five saved logins in the configuration lines (pair k = 1 the newest) and the form body of
// the entry request.
#pragma once

#include "app/ConfigLines.h"

#include <cstddef>
#include <string>
#include <string_view>

class ConfigStore;

namespace saved_logins {

inline constexpr int kSlots = cfg::kSavedLoginCount;

[[nodiscard]] constexpr std::size_t LoginLine(int k) {
    return cfg::SavedLogin(k);
}
[[nodiscard]] constexpr std::size_t PasswordLine(int k) {
    return cfg::SavedPassword(k);
}

// Moves every pair one slot down (the oldest is lost) and puts the new pair first.
void Push(ConfigStore& config, std::string_view login, std::string_view protectedPassword);

// Removes pair k = 1..5: the later pairs move one slot up and the last slot is emptied. Any other
// k changes nothing.
void Remove(ConfigStore& config, int k);

}  // namespace saved_logins

// "login=" + login + "&psw=" + password, both percent-encoded in Windows-1251, so that "&",
// "=", "+", "%" and spaces reach the game as typed.
[[nodiscard]] std::string EnterGameBody(std::string_view login, std::string_view password);
