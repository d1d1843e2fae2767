#pragma once

#include "app/ProgramSettings.h"

#include <QString>
#include <QStringList>
#include <filesystem>

// Reads dir/settings.ini (missing keys keep their defaults), then command-line overrides of the
// form --set key=value (same keys as the file, e.g. --set cities/capitalcity=http://host/).
[[nodiscard]] ProgramSettings LoadProgramSettings(const std::filesystem::path& dir,
                                                  const QStringList& arguments);

// dir/settings.ini for QSettings to write: a missing file is made first, empty and owner-only.
// QSettings replaces the file with one that has the rights of the file it replaces, so settings
// written there are never readable by other users, not even for a moment.
[[nodiscard]] QString SettingsFileToWrite(const std::filesystem::path& dir);

// Writes one key of dir/settings.ini, keeping the others; false when the file cannot be written.
bool StoreProgramSetting(const std::filesystem::path& dir, const QString& key,
                         const QString& value);
