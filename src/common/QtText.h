// The one pair of conversions between the program's Windows-1251 texts and widget texts.
#pragma once

#include <QString>
#include <string>
#include <string_view>

[[nodiscard]] QString ToQString(std::string_view cp1251Text);
[[nodiscard]] std::string FromQString(const QString& text);
