// The program's only calls into the library Talvik. They bind at load time: the program does
// not start without the library and its exports BD1dll and sound.
#pragma once

#include <cstdint>
#include <string>

namespace talvik {

// BD1dll over a character information page (Windows-1251) for one key; 0 for unknown keys.
[[nodiscard]] std::int32_t Strength(const std::string& page, const char* key);

// Plays "sound/" + name + ".wav" of the current directory; returns when it has ended.
void PlaySound(const std::string& name);

}  // namespace talvik
