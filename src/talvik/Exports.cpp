// The C entry points. Nothing may escape them: a null text counts as empty and every failure
// ends the call quietly (BD1dll then answers 0).
#include "talvik/Talvik.h"

#include <string_view>

#include "talvik/FileCoder.h"
#include "talvik/HitStrength.h"
#include "talvik/SoundPlayer.h"

namespace {

std::string_view TextOf(const char* s) {
    return std::string_view(s ? s : "");
}

}  // namespace

extern "C" {

TALVIK_API int32_t BD1dll(const char* page, const char* key) {
    try {
        return talvik::Calculate(TextOf(page), TextOf(key));
    } catch (...) {
        return 0;
    }
}

// An input/output error cannot be raised across a C boundary: a failed pack just returns and
// leaves the ".temp" file in place.
TALVIK_API void Coder(const char* name) {
    try {
        (void)talvik::PackTempToIni(TextOf(name));
    } catch (...) {
    }
}

TALVIK_API void sound(const char* name) {
    try {
        talvik::PlayWave(TextOf(name));
    } catch (...) {
    }
}

}  // extern "C"
