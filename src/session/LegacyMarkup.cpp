// Placeholder until the gumbo serialiser lands: returns the input unchanged.
#include "session/LegacyMarkup.h"

std::string ToLegacyMarkup(std::string_view html) { return std::string(html); }
