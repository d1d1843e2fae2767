#include "app/Unit1.h"
#include "app/Widgets.h"
#include "app/Wiring.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"

void WireEquipment(TForm1& form) {
    QWidget* host = form.PanelHost();
    auto* backpack = new BackpackPanel(host, form.Context());
    backpack->move(140, 2);
    auto* takeOff = new TakeOffPanel(host, form.Context(), *backpack);
    takeOff->move(305, 2);

    QObject::connect(form.ToolbarLabel("XPLabel13"), &ClickLabel::clicked, backpack,
                     &BackpackPanel::XPLabel13Click);
    QObject::connect(form.ToolbarLabel("XPLabel5"), &ClickLabel::clicked, takeOff,
                     &TakeOffPanel::XPLabel5Click);
}
