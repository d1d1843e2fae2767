// The settings panel: a view of the configuration-line settings of the Settings object (its
// boxes and buttons follow them and set them); "Сохранить" writes them into their lines.
#pragma once

#include "app/PopupPanel.h"

#include <array>
#include <functional>
#include <string_view>
#include <utility>

class ConfigStore;
class Settings;
class QCheckBox;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

class PanelNtr : public PopupPanel {
    Q_OBJECT
public:
    // `store`: the store step (false when it failed).
    PanelNtr(QWidget* parent, Settings& settings, ConfigStore& config, std::function<bool()> store);

    QCheckBox* Check1() const { return m_check1; }
    QCheckBox* Check2() const { return m_check2; }
    QCheckBox* Check3() const { return m_check3; }
    QCheckBox* XPCheckBox1() const { return m_xpCheckBox1; }
    QCheckBox* XPCheckBox2() const { return m_xpCheckBox2; }
    QCheckBox* CheckTumerBK() const { return m_checkTumerBK; }
    QRadioButton* RB(int n) const { return m_rb[n - 1]; }  // 1 SH, 2 Darclan, 3 БК, 4 Нет
    // Number of the checked analyzer button, 0 when none is checked.
    [[nodiscard]] int AnalyzerChoice() const;
    QGroupBox* XPGroupBox11() const { return m_xpGroupBox11; }

    void ToggleSettingsPanel() { Toggle(); }
    void XPButton45Click();

private:
    // Shows the setting of `key` in its control.
    void ShowSetting(const QString& key);
    // Each check box with the setting it shows.
    [[nodiscard]] std::array<std::pair<QCheckBox*, std::string_view>, 6> Boxes() const;

    Settings& m_settings;
    ConfigStore& m_config;
    std::function<bool()> m_store;
    QCheckBox* m_check1;
    QCheckBox* m_check2;
    QCheckBox* m_check3;
    QCheckBox* m_xpCheckBox1;
    QCheckBox* m_xpCheckBox2;
    QCheckBox* m_checkTumerBK;
    QRadioButton* m_rb[4];
    QButtonGroup* m_analyzers;
    QGroupBox* m_xpGroupBox11;
};
