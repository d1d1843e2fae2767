// The one pair of conversions between the program's Windows-1251 texts and widget texts.
#pragma once

#include "common/Cp1251Text.h"

#include <QString>
#include <string>
#include <string_view>

[[nodiscard]] QString ToQString(std::string_view cp1251Text);
[[nodiscard]] std::string FromQString(const QString& text);

// The same pair for game text at the typed boundaries (config lines, dialogs...).
[[nodiscard]] QString ToQString(const cp1251::Text& text);
[[nodiscard]] cp1251::Text TextFromQString(const QString& text);
