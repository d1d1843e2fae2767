/*
 * Creates the two equipment panels, has the host place them by their toolbar slots and connects
 * the toolbar clicks to them. The backpack is made first because the take-off panel keeps a
 * reference to it, so it must also outlive that panel's use of it. The result holds plain
 * pointers.
 */
#include "equipment/WireEquipment.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ShellHost.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"

EquipmentFeature WireEquipment(ShellHost& host) {
    QWidget* panels = host.PanelHost();
    auto* backpack =
        new BackpackPanel(panels, host.Context(), host.Browsers().Get(BrowserRole::Inventory));
    host.PlacePanel(*backpack, ToolbarSlot::PutOn, QPoint(-6, 2));
    auto* takeOff = new TakeOffPanel(panels, host.Context(), *backpack);
    // Right of the backpack, which can be open beside it.
    host.PlacePanel(*takeOff, ToolbarSlot::TakeOff, QPoint(116, 2));

    QObject::connect(&host.Toolbar(ToolbarSlot::PutOn), &ClickLabel::clicked, backpack,
                     &BackpackPanel::OpenBackpack);
    QObject::connect(&host.Toolbar(ToolbarSlot::TakeOff), &ClickLabel::clicked, takeOff,
                     &TakeOffPanel::ToggleTakeOffPanel);
    return {backpack, takeOff};
}
