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

class SettingsPanel : public PopupPanel {  // PanelNtr
    Q_OBJECT
public:
    // `store`: the store step (false when it failed).
    SettingsPanel(QWidget* parent, Settings& settings, ConfigStore& config,
                  std::function<bool()> store);

    QCheckBox* ClearLoginsCheck() const { return m_clearLoginsCheck; }  // Check1
    QCheckBox* DontUseW2Check() const { return m_dontUseW2Check; }      // Check2
    QCheckBox* UseEscForW2Check() const { return m_useEscForW2Check; }  // Check3
    QCheckBox* CheckOnlineCheck() const { return m_checkOnlineCheck; }  // XPCheckBox1
    QCheckBox* HideToTrayCheck() const { return m_hideToTrayCheck; }    // XPCheckBox2
    QCheckBox* GameClockCheck() const { return m_gameClockCheck; }      // CheckTumerBK
    // RB1 … RB4: 1 SH, 2 Darclan, 3 БК, 4 Нет
    QRadioButton* AnalyzerButton(int n) const { return m_analyzerButtons[n - 1]; }
    // Number of the checked analyzer button, 0 when none is checked.
    [[nodiscard]] int AnalyzerChoice() const;
    QGroupBox* SystemBox() const { return m_systemBox; }  // XPGroupBox11

    void ToggleSettingsPanel() { Toggle(); }
    void SaveSettings();  // XPButton45Click

private:
    // Shows the setting of `key` in its control.
    void ShowSetting(const QString& key);
    // Each check box with the setting it shows.
    [[nodiscard]] std::array<std::pair<QCheckBox*, std::string_view>, 6> Boxes() const;

    Settings& m_settings;
    ConfigStore& m_config;
    std::function<bool()> m_store;
    QCheckBox* m_clearLoginsCheck;
    QCheckBox* m_dontUseW2Check;
    QCheckBox* m_useEscForW2Check;
    QCheckBox* m_checkOnlineCheck;
    QCheckBox* m_hideToTrayCheck;
    QCheckBox* m_gameClockCheck;
    QRadioButton* m_analyzerButtons[4];
    QButtonGroup* m_analyzers;
    QGroupBox* m_systemBox;
};
