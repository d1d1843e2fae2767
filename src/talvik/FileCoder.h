// The packing behind Coder: a plain file into Base64 text lines of 72 characters.
#pragma once

#include <string_view>

namespace talvik {

enum class PackResult {
    kDone,         // the ".ini" file is complete and the ".temp" file was removed (or tried to)
    kNoInput,      // the ".temp" file is missing or cannot be read; no ".ini" file was made
    kNoOutput,     // the ".ini" file cannot be created; the ".temp" file stays
    kWriteFailed,  // writing the ".ini" file failed; the ".temp" file stays
    kReadFailed,   // reading stopped early; the ".ini" file holds what was read, the ".temp" stays
};

// Packs name + ".temp" of the current directory into name + ".ini" there, replacing that file,
// then removes the ".temp" file (a failure to remove it is not reported).
PackResult PackTempToIni(std::string_view name);

}  // namespace talvik
