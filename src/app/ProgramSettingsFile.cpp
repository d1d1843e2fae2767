/*
 * Builds the program settings from two sources laid over each other and writes single keys back.
 * The file's values go into one map first, the command line's replace them there, and the settings
 * table then asks the map for the keys it knows. Overrides are not written to the file here.
 */
#include "app/ProgramSettingsFile.h"

#include "app/SettingsTable.h"
#include "common/QtText.h"

#include <fcntl.h>
#include <unistd.h>
#include <QHash>
#include <QSettings>

ProgramSettings LoadProgramSettings(const std::filesystem::path& dir,
                                    const QStringList& arguments) {
    QHash<QString, QString> values;
    QSettings file(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    for (const QString& key : file.allKeys()) {
        // A value with commas written without quotes reads as a list: the text is what counts.
        const QVariant value = file.value(key);
        values.insert(key, value.typeId() == QMetaType::QStringList
                               ? value.toStringList().join(QLatin1Char(','))
                               : value.toString());
    }
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--set"))
            continue;
        const QString kv = arguments[i + 1];
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        // Only the first "=" splits, so a value may hold more of them; an argument without one, or
        // with no key before it, is passed over. Of two overrides of one key the later wins.
        if (eq > 0)
            values.insert(kv.left(eq), kv.mid(eq + 1));
    }
    return settings::ProgramSettingsFrom([&values](
                                             std::string_view key) -> std::optional<std::string> {
        const auto it = values.constFind(QString::fromLatin1(key.data(), qsizetype(key.size())));
        if (it == values.constEnd())
            return std::nullopt;
        return FromQString(*it);
    });
}

QString SettingsFileToWrite(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "settings.ini";
    // O_EXCL: a file that is there, or a link, stays as it is.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return QString::fromStdString(file.string());
}

bool StoreProgramSetting(const std::filesystem::path& dir, const QString& key,
                         const QString& value) {
    QSettings file(SettingsFileToWrite(dir), QSettings::IniFormat);
    file.setValue(key, value);
    // Writes now instead of in the destructor, so that the status below tells how this write went.
    file.sync();
    return file.status() == QSettings::NoError;
}
