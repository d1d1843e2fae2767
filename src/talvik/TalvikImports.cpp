/*
 * Passes strings to the C library as zero-terminated texts, so an embedded zero cuts them short.
 */
#include "talvik/TalvikImports.h"

#include "talvik/Talvik.h"

namespace talvik {

std::int32_t Strength(const std::string& page, const char* key) {
    return BD1dll(page.c_str(), key);
}

void PlaySound(const std::string& name) {
    sound(name.c_str());
}

}  // namespace talvik
