/* Talvik: the resource library beside the program. C linkage, no state between calls; only
 * integers and zero-terminated texts owned by the caller cross the boundary. */
#ifndef TALVIK_TALVIK_H
#define TALVIK_TALVIK_H

#include <stdint.h>

#if defined(__GNUC__)
#define TALVIK_API __attribute__((visibility("default")))
#else
#define TALVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sum of one characteristic over the equipment a character information page shows, the
 * character's strength, or the damage that strength adds. `page`: Windows-1251 page text;
 * `key`: "mani", "pov_min", ..., "art", "sila", "si_min", "si_max". Any other key gives 0. */
TALVIK_API int32_t BD1dll(const char* page, const char* key);

/* Packs name + ".temp" of the current directory into the Base64 text file name + ".ini"
 * (72-character lines), replacing that file, and removes the ".temp" file. */
TALVIK_API void Coder(const char* name);

/* Plays "sound/" + name + ".wav" of the current directory through the default sound device and
 * returns when it has ended; a short tone instead when the file cannot be read. */
TALVIK_API void sound(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* TALVIK_TALVIK_H */
