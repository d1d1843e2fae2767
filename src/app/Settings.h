// The settings of the program, both stores behind one object: the settings.ini keys and the
// configuration lines of the settings panel. Features read and set them here and follow
// Changed(key); the settings panel is a view of the configuration-line ones.
#pragma once

#include "app/SettingsTable.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class ConfigStore;
class StartupSnapshot;

class Settings : public QObject {
    Q_OBJECT
public:
    // `program`: the settings.ini values (loaded at start, kept by the caller); `logError` gets
    // the line of a failed write to settings.ini.
    Settings(ProgramSettings& program, std::filesystem::path programDir,
             std::function<void(const std::string&)> logError, QObject* parent = nullptr);

    [[nodiscard]] const ProgramSettings& Program() const { return m_program; }
    [[nodiscard]] const LineSettings& Lines() const { return m_lines; }

    // The value as its store writes it; empty for a key of neither table.
    [[nodiscard]] std::string Value(std::string_view key) const;
    // A text that fails the key's check, or an unknown key, changes nothing: false.
    bool Set(std::string_view key, std::string_view text);
    // Typed forms of Set; the type must be the key's.
    bool SetFlag(std::string_view key, bool on);
    bool SetNumber(std::string_view key, int number);
    bool SetZoom(std::string_view key, double factor);

    // The configuration-line settings from their lines as the start-up's snapshot holds them,
    // in the table's order; a line that fails its check, or that the restore does not get to,
    // leaves its setting as it is.
    void RestoreLines(const StartupSnapshot& snapshot);
    // Writes every configuration-line setting into its line (no analyzer chosen: its line stays).
    void WriteLines(ConfigStore& config) const;

signals:
    // Once per real change of a value, by whoever set it.
    void Changed(const QString& key);

private:
    bool SetValue(std::string_view key, const settings::Value& value);
    void Keep(const settings::IniKey& row);

    ProgramSettings& m_program;
    LineSettings m_lines;
    std::filesystem::path m_programDir;
    std::function<void(const std::string&)> m_logError;
};
