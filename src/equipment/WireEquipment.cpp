#include "equipment/WireEquipment.h"

#include "app/ClickLabel.h"
#include "app/ShellHost.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"

EquipmentFeature WireEquipment(ShellHost& host) {
    QWidget* panels = host.PanelHost();
    auto* backpack = new BackpackPanel(panels, host.Context());
    backpack->move(140, 2);
    auto* takeOff = new TakeOffPanel(panels, host.Context(), *backpack);
    takeOff->move(305, 2);

    QObject::connect(host.ToolbarLabel("XPLabel13"), &ClickLabel::clicked, backpack,
                     &BackpackPanel::XPLabel13Click);
    QObject::connect(host.ToolbarLabel("XPLabel5"), &ClickLabel::clicked, takeOff,
                     &TakeOffPanel::XPLabel5Click);
    return {backpack, takeOff};
}
