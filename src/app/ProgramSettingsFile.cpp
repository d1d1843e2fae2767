#include "app/ProgramSettingsFile.h"

#include "common/QtText.h"

#include <fcntl.h>
#include <unistd.h>
#include <QHash>
#include <QSettings>

namespace {

// settings.ini keys and the fields they fill.
struct Binder {
    QHash<QString, QString> values;

    void Text(const QString& key, std::string& field) const {
        if (auto it = values.find(key); it != values.end())
            field = FromQString(*it);
    }
    void Number(const QString& key, int& field) const {
        if (auto it = values.find(key); it != values.end()) {
            bool ok = false;
            const int v = it->toInt(&ok);
            if (ok)
                field = v;
        }
    }
    // "true"/"false", "on"/"off", "yes"/"no", "1"/"0"; anything else keeps the default.
    void Switch(const QString& key, bool& field) const {
        if (auto it = values.find(key); it != values.end()) {
            const QString v = it->trimmed().toLower();
            if (v == QLatin1String("true") || v == QLatin1String("on") ||
                v == QLatin1String("yes") || v == QLatin1String("1"))
                field = true;
            else if (v == QLatin1String("false") || v == QLatin1String("off") ||
                     v == QLatin1String("no") || v == QLatin1String("0"))
                field = false;
        }
    }
};

}  // namespace

ProgramSettings LoadProgramSettings(const std::filesystem::path& dir,
                                    const QStringList& arguments) {
    Binder b;
    QSettings file(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    for (const QString& key : file.allKeys()) {
        // A value with commas written without quotes reads as a list: the text is what counts.
        const QVariant value = file.value(key);
        b.values.insert(key, value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(QLatin1Char(','))
                                 : value.toString());
    }
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--set"))
            continue;
        const QString kv = arguments[i + 1];
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        if (eq > 0)
            b.values.insert(kv.left(eq), kv.mid(eq + 1));
    }

    ProgramSettings s;
    for (City& c : s.cities.cities)
        b.Text(QStringLiteral("cities/") + QString::fromStdString(c.key), c.baseUrl);
    b.Text(QStringLiteral("sites/home"), s.homeSite);
    b.Text(QStringLiteral("sites/forumBoard"), s.forumBoard);
    b.Text(QStringLiteral("sites/clan"), s.clanSite);
    b.Text(QStringLiteral("sites/clanName"), s.clanName);
    b.Text(QStringLiteral("sites/shop"), s.shopSite);
    b.Text(QStringLiteral("sites/expTable"), s.expTableSite);
    b.Text(QStringLiteral("analyzers/sh"), s.shAnalyzer);
    b.Text(QStringLiteral("analyzers/darclan"), s.darclanAnalyzer);
    b.Number(QStringLiteral("http/connectTimeout"), s.httpConnectTimeout);
    b.Number(QStringLiteral("http/totalTimeout"), s.httpTotalTimeout);
    b.Number(QStringLiteral("engine/minMajor"), s.minEngineMajor);
    b.Switch(QStringLiteral("alarm/notify"), s.alarmNotify);
    b.Text(QStringLiteral("network/proxy"), s.proxy);
    b.Text(QStringLiteral("window/geometry"), s.windowGeometry);
    b.Text(QStringLiteral("w2/geometry"), s.w2Geometry);
    return s;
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
    file.sync();
    return file.status() == QSettings::NoError;
}
