// The player behind sound: one wave file, synchronously, through the default sound device.
#pragma once

#include <string_view>

namespace talvik {

// Plays "sound/" + name + ".wav" of the current directory and returns when it has ended. A
// file that is missing or cannot be read plays a short tone instead; a missing or failing
// device ends the call quietly.
void PlayWave(std::string_view name);

}  // namespace talvik
