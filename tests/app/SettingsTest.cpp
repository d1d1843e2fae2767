// The Settings object on real files: --set for every settings.ini key through the real loader,
// Changed once per real change, what the program keeps written to settings.ini, and the
// settings panel in step with the object both ways.
#include "app/ConfigStore.h"
#include "app/HotkeyTimer.h"
#include "app/MainWindow.h"
#include "app/ProgramSettingsFile.h"
#include "app/Settings.h"
#include "app/SettingsPanel.h"
#include "app/StartupSnapshot.h"
#include "support/Files.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

namespace fs = std::filesystem;
namespace key = settings::key;

namespace {

// A value of the key's kind that differs from its default.
std::string OtherValue(const settings::IniKey& row) {
    switch (row.kind) {
        case settings::Kind::Number:
            return "7";
        case settings::Kind::Switch:
            return row.fallback == "true" ? "false" : "true";
        case settings::Kind::Zoom:
        case settings::Kind::Scale:
            return "2";
        default:
            return "http://set.example/" + std::string(row.key) + "/";
    }
}

QString IniValue(const fs::path& dir, std::string_view k) {
    const QSettings file(QString::fromStdString((dir / "settings.ini").string()),
                         QSettings::IniFormat);
    return file.value(QString::fromLatin1(k.data(), qsizetype(k.size()))).toString();
}

}  // namespace

// Each key of the table from the file, and from --set over the file's value.
TEST(Settings, EveryKeyOfSettingsIniCanBeSetInTheFileAndOnTheCommandLine) {
    for (const settings::IniKey& row : settings::IniKeys()) {
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        const std::string k(row.key);
        const std::string section = k.substr(0, k.find('/')), name = k.substr(k.find('/') + 1);
        const std::string wanted = OtherValue(row);
        {
            std::ofstream(dir / "settings.ini") << "[" << section << "]\n"
                                                << name << "=" << wanted << "\n";
            ProgramSettings loaded = LoadProgramSettings(dir, {});
            const Settings s(loaded, dir, {});
            EXPECT_EQ(s.Value(row.key), wanted) << k << " from the file";
        }
        const bool factor = row.kind == settings::Kind::Zoom || row.kind == settings::Kind::Scale;
        const std::string onLine = row.kind == settings::Kind::Number ? "8"
                                   : factor                           ? "0.5"
                                                                      : wanted;
        ProgramSettings loaded =
            LoadProgramSettings(dir, {QStringLiteral("varsel"), QStringLiteral("--set"),
                                      QString::fromStdString(k + "=" + onLine)});
        const Settings s(loaded, dir, {});
        EXPECT_EQ(s.Value(row.key), onLine) << k << " from --set";
        // A value the key's check refuses is the default.
        if (row.kind == settings::Kind::Number || row.kind == settings::Kind::Switch || factor) {
            ProgramSettings bad = LoadProgramSettings(
                dir, {QStringLiteral("--set"), QString::fromStdString(k + "=bogus")});
            EXPECT_EQ(Settings(bad, dir, {}).Value(row.key), row.fallback) << k;
        }
    }
}

TEST(Settings, ChangedFiresOncePerRealChangeAndKeptValuesAreWritten) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    ProgramSettings program;
    std::vector<std::string> errors;
    Settings s(program, dir, [&](const std::string& m) { errors.push_back(m); });
    QSignalSpy changed(&s, &Settings::Changed);

    EXPECT_TRUE(s.SetFlag(key::kUseEscForW2, false));  // as it is: no change
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(s.SetFlag(key::kUseEscForW2, true));
    EXPECT_TRUE(s.SetFlag(key::kUseEscForW2, true));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QLatin1String(key::kUseEscForW2.data()));
    EXPECT_TRUE(s.Lines().useEscForW2);

    // Refused: an unknown key, a text that fails the check, a value of another type.
    EXPECT_FALSE(s.Set("sites/nothing", "x"));
    EXPECT_FALSE(s.Set(key::kAnalyzer, "7"));
    EXPECT_FALSE(s.SetNumber(key::kViewMute, 1));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(fs::exists(dir / "settings.ini"));  // nothing kept yet

    EXPECT_TRUE(s.Set(key::kViewZoom, "1.5"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(program.viewZoom, 1.5);
    EXPECT_EQ(IniValue(dir, key::kViewZoom), QStringLiteral("1.5"));
    // Written again at the same value (the file may have lost it), no second Changed.
    fs::remove(dir / "settings.ini");
    EXPECT_TRUE(s.SetZoom(key::kViewZoom, 1.5));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(IniValue(dir, key::kViewZoom), QStringLiteral("1.5"));
    // A value read only at start is not written.
    EXPECT_TRUE(s.Set("sites/home", "http://other"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(IniValue(dir, "sites/home").isEmpty());
    EXPECT_TRUE(errors.empty());

    // A settings.ini that cannot be written: one line of the error log, the value still set.
    fs::remove(dir / "settings.ini");
    fs::create_directory(dir / "settings.ini");
    EXPECT_TRUE(s.SetFlag(key::kViewMute, true));
    EXPECT_TRUE(program.viewMute);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("settings.ini: view/mute"), std::string::npos);
}

// The configuration lines: restored in the table's order from what the lines hold, written
// back by "Сохранить" at their numbers.
TEST(Settings, ConfigLinesAreRestoredAndWrittenAtTheirNumbers) {
    ShellFixture f;
    f.config.Write(62, "ok"_gt);
    f.config.Write(63, "yes"_gt);  // not "ok"/"no": stays off
    f.config.Write(67, "9"_gt);    // no analyzer
    f.config.Write(68, "ok"_gt);
    QSignalSpy changed(f.settingsModel.get(), &Settings::Changed);
    f.settingsModel->RestoreLines(StartupSnapshot::Read(f.config));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(f.settingsModel->Lines().clearLoginsOnClose);
    EXPECT_FALSE(f.settingsModel->Lines().dontUseW2);
    EXPECT_EQ(f.settingsModel->Lines().analyzer, 0);
    EXPECT_TRUE(f.settingsModel->Lines().hideToTray);

    ConfigStore written;
    written.SetLines(DefaultConfigLines());
    written.Write(67, "3"_gt);
    f.settingsModel->WriteLines(written);
    EXPECT_EQ(written.Read(62).bytes(), "ok");
    EXPECT_EQ(written.Read(63).bytes(), "no");
    EXPECT_EQ(written.Read(67).bytes(), "3");  // none chosen: the line stays
    EXPECT_EQ(written.Read(68).bytes(), "ok");
    EXPECT_EQ(written.Read(76).bytes(), "no");
}

TEST(Settings, ThePanelAndTheSettingsObjectStayInStepBothWays) {
    ShellFixture f;
    SettingsPanel& p = *f.settingsPanel;
    Settings& s = *f.settingsModel;
    QSignalSpy changed(&s, &Settings::Changed);
    const struct {
        QCheckBox* box;
        std::string_view key;
        bool LineSettings::*field;
    } boxes[] = {
        {p.ClearLoginsCheck(), key::kClearLoginsOnClose, &LineSettings::clearLoginsOnClose},
        {p.DontUseW2Check(), key::kDontUseW2, &LineSettings::dontUseW2},
        {p.UseEscForW2Check(), key::kUseEscForW2, &LineSettings::useEscForW2},
        {p.CheckOnlineCheck(), key::kCheckOnline, &LineSettings::checkOnline},
        {p.HideToTrayCheck(), key::kHideToTray, &LineSettings::hideToTray},
        {p.GameClockCheck(), key::kClockOnPanel, &LineSettings::clockOnPanel},
    };
    for (const auto& b : boxes) {
        const int before = changed.count();
        b.box->click();  // the user
        EXPECT_TRUE(s.Lines().*b.field) << b.key;
        EXPECT_EQ(changed.count(), before + 1) << b.key;
        s.SetFlag(b.key, false);  // a feature, or the start-up
        EXPECT_FALSE(b.box->isChecked()) << b.key;
        EXPECT_EQ(changed.count(), before + 2) << b.key;
        s.Set(b.key, "ok");
        EXPECT_TRUE(b.box->isChecked()) << b.key;
    }

    p.AnalyzerButton(3)->click();
    EXPECT_EQ(s.Lines().analyzer, 3);
    s.SetNumber(key::kAnalyzer, 1);
    EXPECT_TRUE(p.AnalyzerButton(1)->isChecked());
    EXPECT_FALSE(p.AnalyzerButton(3)->isChecked());
    s.SetNumber(key::kAnalyzer, 0);
    EXPECT_EQ(p.AnalyzerChoice(), 0);
    p.AnalyzerButton(2)->click();
    EXPECT_EQ(s.Lines().analyzer, 2);
    EXPECT_EQ(p.AnalyzerChoice(), 2);
}

// TimerEsc follows the setting, not the box: set by a feature, it switches as by a click.
TEST(Settings, HotkeysFollowTheSettingWhoeverSetsIt) {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    form.Start();
    EXPECT_FALSE(form.Hotkeys().IsEnabled());
    form.Context().settingsModel.SetFlag(key::kUseEscForW2, true);
    EXPECT_TRUE(form.Hotkeys().IsEnabled());
    EXPECT_TRUE(form.Settings()->UseEscForW2Check()->isChecked());
    form.Settings()->UseEscForW2Check()->click();
    EXPECT_FALSE(form.Hotkeys().IsEnabled());
    EXPECT_FALSE(form.Context().settingsModel.Lines().useEscForW2);
    form.FormClose();
}
