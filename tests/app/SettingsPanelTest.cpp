/*
 * Sets the settings panel's real widgets by code and then looks at config.ex through a freshly
 * loaded store, so the values compared are those that reached the disk. ShellFixture supplies the
 * panel, its host, the lines in memory, and records of dialogs and timer switches. XPButton45
 * saves and closes, while XPButton46 closes without storing.
 */
#include "app/SettingsPanel.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

ConfigStore StoredConfig(const std::filesystem::path& dir) {
    ConfigStore stored;
    stored.LoadConfig(dir);
    return stored;
}

}  // namespace

TEST(SettingsPanel, SaveWritesEverySettingAndClosesThePanel) {
    ShellFixture f;
    SettingsPanel& p = *f.settingsPanel;
    p.ToggleSettingsPanel();
    ASSERT_TRUE(p.isVisibleTo(&f.host));
    p.ClearLoginsCheck()->setChecked(true);
    p.UseEscForW2Check()->setChecked(true);
    p.HideToTrayCheck()->setChecked(true);
    p.AnalyzerButton(2)->setChecked(true);
    p.findChild<QPushButton*>("XPButton45")->click();

    EXPECT_FALSE(p.isVisibleTo(&f.host));
    const ConfigStore stored = StoredConfig(f.Dir());
    EXPECT_EQ(stored.Read(62).bytes(), "ok");
    EXPECT_EQ(stored.Read(63).bytes(), "no");
    EXPECT_EQ(stored.Read(64).bytes(), "no");
    EXPECT_EQ(stored.Read(66).bytes(), "ok");
    EXPECT_EQ(stored.Read(67).bytes(), "2");
    EXPECT_EQ(stored.Read(68).bytes(), "ok");
    EXPECT_EQ(stored.Read(76).bytes(), "no");
}

TEST(SettingsPanel, NoAnalyzerCheckedKeepsLine67) {
    ShellFixture f;
    // This 3 is in memory until SaveSettings stores the lines. With no analyzer checked there is
    // no choice to write, so the old 3 must reach the file.
    f.config.Write(67, "3"_gt);
    f.settingsPanel->SaveSettings();
    EXPECT_EQ(StoredConfig(f.Dir()).Read(67).bytes(), "3");
}

TEST(SettingsPanel, AtMostOneAnalyzerIsChecked) {
    ShellFixture f;
    SettingsPanel& p = *f.settingsPanel;
    p.AnalyzerButton(1)->setChecked(true);
    p.AnalyzerButton(4)->setChecked(true);
    EXPECT_FALSE(p.AnalyzerButton(1)->isChecked());
    EXPECT_EQ(p.AnalyzerChoice(), 4);
}

TEST(SettingsPanel, CloseStoresNothingAndCheck3SwitchesTheTimerAtOnce) {
    ShellFixture f;
    SettingsPanel& p = *f.settingsPanel;
    p.ToggleSettingsPanel();
    // The first click turns the timer on and the second turns it off, giving {true, false} before
    // any button is pressed.
    p.UseEscForW2Check()->click();
    p.UseEscForW2Check()->click();
    EXPECT_EQ(f.timerEscSwitches, (std::vector<bool>{true, false}));
    p.DontUseW2Check()->setChecked(true);
    p.findChild<QPushButton*>("XPButton46")->click();
    EXPECT_FALSE(p.isVisibleTo(&f.host));
    EXPECT_FALSE(std::filesystem::exists(f.Dir() / "config.ex"));
    EXPECT_TRUE(p.DontUseW2Check()->isChecked());  // still works in this run
}

TEST(SettingsPanel, AFailedStoreShowsTheError) {
    ShellFixture f;
    // A directory already holding the name config.temp makes the store fail.
    std::filesystem::create_directory(f.Dir() / "config.temp");
    f.settingsPanel->SaveSettings();
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].kind, RecordingDialogs::Shown::Error);
}
