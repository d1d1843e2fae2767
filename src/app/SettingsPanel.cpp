/*
 * Builds the settings panel and ties its controls to the Settings object in both directions. A
 * click sets the setting; Settings then emits Changed, and ShowSetting brings the control in line,
 * whoever made the change. The echo dies out because setting a control or a setting to the value
 * it already has raises no further signal. The save button has the settings written into their
 * configuration lines, closes the panel and runs the store step.
 */
#include "app/SettingsPanel.h"

#include "app/ConfigStore.h"
#include "app/Controls.h"
#include "app/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int y) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    // The group box's whole inner width: the longest caption needs nearly all of it.
    c->setGeometry(6, y, parent->width() - 8, 17);
    return c;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent, Settings& settings, ConfigStore& config,
                             std::function<bool()> store)
    : PopupPanel(parent, "PanelNtr", 214, 224),
      m_settings(settings),
      m_config(config),
      m_store(std::move(store)) {
    auto* box = MakeGroupBox(this, "XPGroupBox10", QStringLiteral("Настройки:"), 4, 2, 206, 196);
    m_systemBox = MakeGroupBox(box, "XPGroupBox11", QStringLiteral("System:"), 6, 16, 194, 22);
    m_clearLoginsCheck = MakeCheck(box, "Check1", QStringLiteral("Не сохранять L/P"), 40);
    m_dontUseW2Check = MakeCheck(box, "Check2", QStringLiteral("Не использовать W2"), 57);
    m_useEscForW2Check = MakeCheck(box, "Check3", QStringLiteral("Использовать Esc для W2"), 74);
    m_hideToTrayCheck = MakeCheck(box, "XPCheckBox2", QStringLiteral("Прятать в Tray"), 91);
    m_checkOnlineCheck =
        MakeCheck(box, "XPCheckBox1", QStringLiteral("Проверять знакомых в OnLine"), 108);
    m_gameClockCheck =
        MakeCheck(box, "CheckTumerBK", QStringLiteral("Часы на панель (время БК)"), 125);
    m_gameClockCheck->hide();  // never shown; it only keeps its stored state

    auto* analyzers =
        MakeGroupBox(box, "XPGroupBox18", QStringLiteral("Анализатор лога:"), 6, 128, 194, 62);
    m_analyzers = new QButtonGroup(this);
    const char* names[] = {"RB1", "RB2", "RB3", "RB4"};
    const QString captions[] = {QStringLiteral("SH"), QStringLiteral("Darclan"),
                                QStringLiteral("БК"), QStringLiteral("Нет")};
    for (int i = 0; i < 4; ++i) {
        m_analyzerButtons[i] = new QRadioButton(captions[i], analyzers);
        m_analyzerButtons[i]->setObjectName(QLatin1String(names[i]));
        // Two columns 92 apart and two rows 20 apart: button 3 (the fourth) lands at x = 8 + 92 =
        // 100, y = 18 + 20 = 38.
        m_analyzerButtons[i]->setGeometry(8 + (i % 2) * 92, 18 + (i / 2) * 20, 88, 17);
        // The ids are the numbers the setting stores, 1 to 4, so idToggled can pass its id
        // straight on.
        m_analyzers->addButton(m_analyzerButtons[i], i + 1);
    }

    auto* save = MakeButton(this, "XPButton45", QStringLiteral("Сохранить"), 72, 201, 70, 19);
    // Four pixels in from the right and bottom edges: x = 214 - 17 - 4 = 193, y = 224 - 17 - 4 =
    // 203. The numbers repeat the panel size given to the base class and must change with it.
    auto* close =
        MakeButton(this, "XPButton46", QStringLiteral("X"), 214 - 17 - 4, 224 - 17 - 4, 17, 17);
    connect(save, &QPushButton::clicked, this, [this] { SaveSettings(); });
    connect(close, &QPushButton::clicked, this, [this] { ToggleSettingsPanel(); });
    // The controls show the settings and set them; the features follow the settings.
    for (const auto& [check, key] : Boxes()) {
        // Set before the connection below, so filling the boxes does not set the settings in turn.
        check->setChecked(m_settings.Value(key) == "ok");
        connect(check, &QCheckBox::toggled, this,
                [this, key = key](bool on) { m_settings.SetFlag(key, on); });
    }
    ShowSetting(QString::fromLatin1(settings::key::kAnalyzer.data()));
    connect(m_analyzers, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Choosing another button toggles two, the old one off and the new one on; only the latter
        // carries the choice.
        if (on)
            m_settings.SetNumber(settings::key::kAnalyzer, id);
    });
    connect(&m_settings, &Settings::Changed, this, &SettingsPanel::ShowSetting);
}

std::array<std::pair<QCheckBox*, std::string_view>, 6> SettingsPanel::Boxes() const {
    namespace key = settings::key;
    // The one place that pairs boxes with keys, used for the first fill, the clicks and later
    // changes. All six boxes must exist before the first call.
    return {{{m_clearLoginsCheck, key::kClearLoginsOnClose},
             {m_dontUseW2Check, key::kDontUseW2},
             {m_useEscForW2Check, key::kUseEscForW2},
             {m_checkOnlineCheck, key::kCheckOnline},
             {m_hideToTrayCheck, key::kHideToTray},
             {m_gameClockCheck, key::kClockOnPanel}}};
}

void SettingsPanel::ShowSetting(const QString& key) {
    const std::string name = key.toStdString();
    for (const auto& [check, boxKey] : Boxes())
        if (boxKey == name)
            check->setChecked(m_settings.Value(boxKey) == "ok");
    if (name != settings::key::kAnalyzer)
        return;
    const int choice = m_settings.Lines().analyzer;
    // Anything outside 1 to 4, such as 0 for no choice, leaves every button unchecked.
    if (choice >= 1 && choice <= 4) {
        m_analyzerButtons[choice - 1]->setChecked(true);
    } else if (QAbstractButton* checked = m_analyzers->checkedButton()) {
        // None chosen: an exclusive group cannot uncheck its last button.
        m_analyzers->setExclusive(false);
        // The resulting toggle is an "off", which the constructor's handler ignores, so the
        // setting is not written back.
        checked->setChecked(false);
        m_analyzers->setExclusive(true);
    }
}

int SettingsPanel::AnalyzerChoice() const {
    for (int i = 0; i < 4; ++i)
        if (m_analyzerButtons[i]->isChecked())
            return i + 1;
    return 0;
}

void SettingsPanel::SaveSettings() {
    // Goes first, so that the lines hold the current settings by the time the store step runs.
    m_settings.WriteLines(m_config);
    ToggleSettingsPanel();
    m_store();
}
