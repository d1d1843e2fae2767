/*
 * Puts the two kinds of settings behind one key: a key is looked for among the settings.ini rows
 * first, then among the configuration lines. Changes by text, by type or by a restored line all
 * end in SetValue, which stores the value, saves it if its row is kept, and only then emits
 * Changed. Configuration lines stay in memory until WriteLines is called.
 */
#include "app/Settings.h"

#include "app/ConfigStore.h"
#include "app/ProgramSettingsFile.h"
#include "app/StartupSnapshot.h"
#include "common/Cp1251.h"
#include "common/QtText.h"

Settings::Settings(ProgramSettings& program, std::filesystem::path programDir,
                   std::function<void(const std::string&)> logError, QObject* parent)
    : QObject(parent),
      m_program(program),
      m_programDir(std::move(programDir)),
      m_logError(std::move(logError)) {
    setObjectName(QStringLiteral("Settings"));
}

std::string Settings::Value(std::string_view key) const {
    if (const settings::IniKey* row = settings::FindIniKey(key))
        return settings::Format(row->kind, settings::Get(*row, m_program));
    if (const settings::ConfigLine* row = settings::FindConfigLine(key))
        return settings::Format(row->kind, settings::Get(*row, m_lines));
    return {};
}

bool Settings::Set(std::string_view key, std::string_view text) {
    std::optional<settings::Value> value;
    if (const settings::IniKey* row = settings::FindIniKey(key))
        value = settings::Parse(row->kind, text);
    else if (const settings::ConfigLine* row = settings::FindConfigLine(key))
        value = settings::Parse(row->kind, text);
    // An unknown key and a refused text both leave the optional empty, so SetValue is not reached.
    return value && SetValue(key, *value);
}

bool Settings::SetFlag(std::string_view key, bool on) {
    return SetValue(key, on);
}

bool Settings::SetNumber(std::string_view key, int number) {
    return SetValue(key, number);
}

bool Settings::SetZoom(std::string_view key, double factor) {
    return SetValue(key, factor);
}

bool Settings::SetValue(std::string_view key, const settings::Value& value) {
    // Changes are compared as stored text, not as numbers: a zoom going from 1.001 to 1.004 is "1"
    // both times and raises no signal.
    const std::string before = Value(key);
    if (const settings::IniKey* row = settings::FindIniKey(key)) {
        if (!settings::Put(*row, m_program, value))
            return false;
        // What the program keeps is written at every set, as the file may have lost it.
        if (row->kept)
            Keep(*row);
    } else if (const settings::ConfigLine* line = settings::FindConfigLine(key)) {
        if (!settings::Put(*line, m_lines, value))
            return false;
    } else {
        return false;
    }
    // Comes after the store, so a slot that reads the key gets the new value; a control that sets
    // the same value again from its slot ends the round here.
    if (Value(key) != before)
        emit Changed(QString::fromLatin1(key.data(), qsizetype(key.size())));
    return true;
}

void Settings::Keep(const settings::IniKey& row) {
    const std::string key(row.key);
    // A failed write is only logged: the new value stays in force in memory.
    if (!StoreProgramSetting(m_programDir, QString::fromStdString(key),
                             ToQString(settings::Format(row.kind, settings::Get(row, m_program)))))
        if (m_logError)
            m_logError("Ошибка записи settings.ini: "_w + key);
}

void Settings::RestoreLines(const StartupSnapshot& snapshot) {
    for (const settings::ConfigLine& row : settings::ConfigLines()) {
        // Ends the whole restore, not just this row, so the order of the table's rows decides
        // which settings are still reached.
        if (!snapshot.Reaches(row.line))
            break;
        if (const auto value = settings::Parse(row.kind, snapshot.Text(row.line)))
            SetValue(row.key, *value);
    }
}

void Settings::WriteLines(ConfigStore& config) const {
    for (const settings::ConfigLine& row : settings::ConfigLines())
        if (const std::string text = settings::Format(row.kind, settings::Get(row, m_lines));
            !text.empty())
            config.Write(row.line, cp1251::Text::FromBytes(text));
}
