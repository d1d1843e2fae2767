/*
 * Lays out a small panel of buttons from a table and turns a press into game requests for the
 * frame named main. A slot press builds its address from the table's code, while "Все" uses a
 * fixed address. Both then take the same private path: navigate to the address, post the return
 * form, and refresh the backpack list if it is open. The refresh comes last so that the take-off
 * has been requested before the list is.
 */
#include "equipment/TakeOffPanel.h"
#include "app/Controls.h"

#include "app/ShellContext.h"
#include "common/Cp1251.h"
#include "equipment/BackpackPanel.h"
#include "session/GameNav.h"

#include <QGroupBox>
#include <QPushButton>

// Placed like the items on a character figure: ear-rings and weapon left; head, neck, body and
// feet in the middle; gloves and shield right; the three rings below.
const TakeOffPanel::SlotButton TakeOffPanel::kSlotButtons[11] = {
    {"XPButton25", "Шапка", "9", 56, 16, 49, 17},   {"XPButton26", "Кулон", "2", 56, 32, 49, 17},
    {"XPButton27", "Бронь", "4", 56, 48, 49, 17},   {"XPButton28", "Клипсы", "1", 8, 32, 49, 17},
    {"XPButton29", "Тапы", "12", 56, 64, 49, 17},   {"XPButton30", "Щит", "10", 104, 48, 49, 17},
    {"XPButton31", "Пушка", "3", 8, 48, 49, 17},    {"XPButton32", "к1", "6", 52, 84, 20, 17},
    {"XPButton33", "к2", "7", 71, 84, 20, 17},      {"XPButton34", "к3", "8", 90, 84, 20, 17},
    {"XPButton37", "Перчи", "11", 104, 32, 49, 17},
};

TakeOffPanel::TakeOffPanel(QWidget* parent, ShellContext& ctx, BackpackPanel& backpack)
    : PopupPanel(parent, "PanelSnyt", 169, 143), m_ctx(ctx), m_backpack(backpack) {
    auto* box = MakeGroupBox(this, "XPGroupBox5", QStringLiteral("Снять одежду:"), 5, 2, 161, 127);
    for (const SlotButton& b : kSlotButtons) {
        auto* button = MakeButton(box, b.objectName, QString::fromUtf8(b.caption), b.left, b.top,
                                  b.width, b.height);
        // The lambda keeps its own copy of the code for as long as the connection lives. Code "9"
        // requests main.pl?setdown=w9& followed by the cache-buster text.
        const std::string code = b.code;
        connect(button, &QPushButton::clicked, this, [this, code] { TakeOffSlot(code); });
    }
    auto* all = MakeButton(box, "XPButton36", QStringLiteral("Все"), 56, 104, 49, 17);
    connect(all, &QPushButton::clicked, this, [this] { TakeOffAll(); });

    auto* close = MakeButton(this, "XPButton35", QStringLiteral("X"), 145, 106, 17, 17);
    // The button lies within the group box's rectangle and is its sibling, so it must be above the
    // box to be seen and clicked.
    close->raise();
    connect(close, &QPushButton::clicked, this, [this] { CloseTakeOffPanel(); });
}

void TakeOffPanel::TakeOffSlot(const std::string& code) {
    TakeOff("main.pl?setdown=w" + code + "&" + m_ctx.nav.CacheBusterText());
}

// Always the same address: no request number follows it.
void TakeOffPanel::TakeOffAll() {
    TakeOff("main.pl?setdown=all");
}

void TakeOffPanel::TakeOff(const std::string& address) {
    m_ctx.nav.NavigateFrame("main"_gt, cp1251::Text::FromBytes(address));
    // Right after, without waiting for the take-off page.
    m_ctx.nav.PostFrame("main.pl"_gt, "main"_gt, "top=Вернуться"_gt);
    // isHidden() reads the panel's own flag, so an open backpack is refreshed even while its
    // window is out of sight.
    if (!m_backpack.isHidden())
        m_backpack.RefreshBackpack();
}
