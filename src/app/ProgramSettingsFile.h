#pragma once

#include "app/ProgramSettings.h"

#include <QStringList>
#include <filesystem>

// Reads dir/settings.ini (missing keys keep their defaults), then command-line overrides of the
// form --set key=value (same keys as the file, e.g. --set cities/capitalcity=http://host/).
[[nodiscard]] ProgramSettings LoadProgramSettings(const std::filesystem::path& dir,
                                                  const QStringList& arguments);

// Writes one key of dir/settings.ini, keeping the others; false when the file cannot be written.
bool StoreProgramSetting(const std::filesystem::path& dir, const QString& key,
                         const QString& value);
