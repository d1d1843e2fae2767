/*
 * Builds the settings panel and carries its choices to the rest of the program. The constructor
 * lays out the controls and then connects them, while the getters read the controls directly, so a
 * caller sees a change before it is saved. Saving copies the controls into the configuration
 * lines, as "ok" or "no" and a number for the analyzer, and then runs the store callback. The Esc
 * box does not wait for that: its callback runs as soon as the box changes.
 */
#include "app/PanelNtr.h"

#include "app/ConfigLines.h"

#include "app/ConfigStore.h"
#include "app/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// `parent` must have its width before this call, since it is read just once: in the settings group
// that gives 206 - 8 = 198. The parent owns the returned box.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int y) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    // The group box's whole inner width: the longest caption needs nearly all of it.
    c->setGeometry(6, y, parent->width() - 8, 17);
    return c;
}

const char* OkNo(const QCheckBox* c) {
    return c->isChecked() ? "ok" : "no";
}

}  // namespace

// `config` is held by reference and must outlive the panel. Both callbacks are called without a
// check, so neither may be empty.
PanelNtr::PanelNtr(QWidget* parent, ConfigStore& config, std::function<bool()> store,
                   std::function<void(bool)> switchTimerEsc)
    : PopupPanel(parent, "PanelNtr", 214, 224),
      m_config(config),
      m_store(std::move(store)),
      m_switchTimerEsc(std::move(switchTimerEsc)) {
    auto* box = MakeGroupBox(this, "XPGroupBox10", QStringLiteral("Настройки:"), 4, 2, 206, 196);
    m_xpGroupBox11 = MakeGroupBox(box, "XPGroupBox11", QStringLiteral("System:"), 6, 16, 194, 22);
    m_check1 = MakeCheck(box, "Check1", QStringLiteral("Не сохранять L/P"), 40);
    m_check2 = MakeCheck(box, "Check2", QStringLiteral("Не использовать W2"), 57);
    m_check3 = MakeCheck(box, "Check3", QStringLiteral("Использовать Esc для W2"), 74);
    m_xpCheckBox2 = MakeCheck(box, "XPCheckBox2", QStringLiteral("Прятать в Tray"), 91);
    m_xpCheckBox1 =
        MakeCheck(box, "XPCheckBox1", QStringLiteral("Проверять знакомых в OnLine"), 108);
    m_checkTumerBK =
        MakeCheck(box, "CheckTumerBK", QStringLiteral("Часы на панель (время БК)"), 125);
    m_checkTumerBK->hide();  // never shown; it only keeps its stored state

    auto* analyzers =
        MakeGroupBox(box, "XPGroupBox18", QStringLiteral("Анализатор лога:"), 6, 128, 194, 62);
    // The group box owns the radio buttons; this group only keeps them exclusive, so at most one
    // is checked. None is checked at first.
    m_analyzers = new QButtonGroup(this);
    const char* names[] = {"RB1", "RB2", "RB3", "RB4"};
    const QString captions[] = {QStringLiteral("SH"), QStringLiteral("Darclan"),
                                QStringLiteral("БК"), QStringLiteral("Нет")};
    for (int i = 0; i < 4; ++i) {
        m_rb[i] = new QRadioButton(captions[i], analyzers);
        m_rb[i]->setObjectName(QLatin1String(names[i]));
        // Two columns 92 apart and two rows 20 apart: i = 3 gives x = 8 + 92 = 100 and y = 18 + 20
        // = 38.
        m_rb[i]->setGeometry(8 + (i % 2) * 92, 18 + (i / 2) * 20, 88, 17);
        // Ids start at 1, the same numbers AnalyzerChoice returns.
        m_analyzers->addButton(m_rb[i], i + 1);
    }

    auto* save = MakeButton(this, "XPButton45", QStringLiteral("Сохранить"), 72, 201, 70, 19);
    auto* close =
        MakeButton(this, "XPButton46", QStringLiteral("X"), 214 - 17 - 4, 224 - 17 - 4, 17, 17);
    connect(save, &QPushButton::clicked, this, [this] { XPButton45Click(); });
    connect(close, &QPushButton::clicked, this, [this] { ToggleSettingsPanel(); });
    // Click reactions run on every change, also when start-up restores a box.
    connect(m_check3, &QCheckBox::toggled, this, [this] { Check3Click(); });
    connect(m_xpCheckBox1, &QCheckBox::toggled, this, &PanelNtr::CheckOnlineToggled);
}

int PanelNtr::AnalyzerChoice() const {
    for (int i = 0; i < 4; ++i)
        if (m_rb[i]->isChecked())
            return i + 1;
    return 0;
}

bool PanelNtr::ClearLoginsOnClose() const {
    return m_check1->isChecked();
}

bool PanelNtr::DontUseW2() const {
    return m_check2->isChecked();
}

bool PanelNtr::UseEscForW2() const {
    return m_check3->isChecked();
}

bool PanelNtr::CheckOnline() const {
    return m_xpCheckBox1->isChecked();
}

bool PanelNtr::HideToTray() const {
    return m_xpCheckBox2->isChecked();
}

void PanelNtr::XPButton45Click() {
    m_config.Write(cfg::kClearLoginsOnClose, OkNo(m_check1));
    m_config.Write(cfg::kDontUseW2, OkNo(m_check2));
    m_config.Write(cfg::kCheckOnline, OkNo(m_xpCheckBox1));
    m_config.Write(cfg::kUseEscForW2, OkNo(m_check3));
    // With no button checked the analyzer line keeps its former value; a 0 is never written.
    if (const int choice = AnalyzerChoice(); choice != 0)
        m_config.Write(cfg::kAnalyzer, std::to_string(choice));
    m_config.Write(cfg::kHideToTray, OkNo(m_xpCheckBox2));
    // Written although the box is hidden, so the state it was given survives a save.
    m_config.Write(cfg::kClockOnPanel, OkNo(m_checkTumerBK));
    ToggleSettingsPanel();
    // Runs last, after the lines above have been written.
    m_store();
}

// Reached through toggled, which fires only on a real change: setting a new, unchecked box to
// unchecked does not call this.
void PanelNtr::Check3Click() {
    m_switchTimerEsc(m_check3->isChecked());
}
