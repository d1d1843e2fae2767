// The settings panel: its check boxes and radio buttons are the settings in memory; "Сохранить"
// writes them into the configuration lines.
#pragma once

#include "app/PopupPanel.h"

#include <functional>

class ConfigStore;
class QCheckBox;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

class PanelNtr : public PopupPanel {
    Q_OBJECT
public:
    // `store`: the store step (false when it failed); `switchTimerEsc`: TimerEsc on/off.
    PanelNtr(QWidget* parent, ConfigStore& config, std::function<bool()> store,
             std::function<void(bool)> switchTimerEsc);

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

    // The settings as the other features read them.
    [[nodiscard]] bool ClearLoginsOnClose() const;  // Check1 "Не сохранять L/P"
    [[nodiscard]] bool DontUseW2() const;           // Check2
    [[nodiscard]] bool UseEscForW2() const;         // Check3
    [[nodiscard]] bool CheckOnline() const;  // XPCheckBox1 "Проверять знакомых в OnLine"
    [[nodiscard]] bool HideToTray() const;  // XPCheckBox2 "Прятать в Tray"

    void ToggleSettingsPanel() { Toggle(); }
    void XPButton45Click();
    void Check3Click();

signals:
    // XPCheckBox1Click: the box changed, by the user or by the start-up restore.
    void CheckOnlineToggled(bool on);

private:
    ConfigStore& m_config;
    std::function<bool()> m_store;
    std::function<void(bool)> m_switchTimerEsc;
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
