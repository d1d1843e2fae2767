// The equipment panels inside the real main window: the toolbar labels open them.
#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/MainWindow.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"
#include "equipment/WireEquipment.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>

TEST(EquipmentWiring, ToolbarLabelsOpenThePanels) {
    // Declared before the window so that it is destroyed after it, keeping the folder in place for
    // the window's whole life.
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    // The panels are wired in before Start, and the searches by name below must find the very
    // objects returned here.
    const EquipmentFeature equipment = WireEquipment(form);
    form.Start();
    form.show();

    auto* ruk = form.PanelHost()->findChild<BackpackPanel*>("PanelRuk");
    auto* snyt = form.PanelHost()->findChild<TakeOffPanel*>("PanelSnyt");
    ASSERT_EQ(ruk, equipment.backpack);
    ASSERT_EQ(snyt, equipment.takeOff);
    EXPECT_FALSE(ruk->isVisible());
    EXPECT_FALSE(snyt->isVisible());

    // The cast is unchecked and holds because the window was built with the fake shell services.
    auto& backpackView = static_cast<FakeBrowser&>(form.Browsers().Get(BrowserRole::Inventory));
    QTest::mouseClick(ToolbarLabel(form, "XPLabel13"), Qt::LeftButton);
    EXPECT_TRUE(ruk->isVisible());
    EXPECT_EQ(backpackView.Requests().size(), 1u);
    QTest::mouseClick(ToolbarLabel(form, "XPLabel13"),
                      Qt::LeftButton);  // shows only; fetches again
    EXPECT_TRUE(ruk->isVisible());
    // Requests are never cleared in this test, so the count is cumulative: one for each click on
    // XPLabel13. That label never hides its panel, whereas XPLabel5 toggles the other one.
    EXPECT_EQ(backpackView.Requests().size(), 2u);

    QTest::mouseClick(ToolbarLabel(form, "XPLabel5"), Qt::LeftButton);
    EXPECT_TRUE(snyt->isVisible());
    EXPECT_FALSE(snyt->geometry().intersects(ruk->geometry()));
    QTest::mouseClick(ToolbarLabel(form, "XPLabel5"), Qt::LeftButton);
    EXPECT_FALSE(snyt->isVisible());
}
