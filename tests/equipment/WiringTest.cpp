// The equipment panels inside the real main window: the toolbar labels open them.
#include "app/Unit1.h"
#include "app/Widgets.h"
#include "equipment/BackpackPanel.h"
#include "equipment/TakeOffPanel.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

TEST(EquipmentWiring, ToolbarLabelsOpenThePanels) {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    TForm1 form(FakeShellServices(tmp.path().toStdString(), dialogs));
    form.Start();
    form.show();

    auto* ruk = form.PanelHost()->findChild<BackpackPanel*>("PanelRuk");
    auto* snyt = form.PanelHost()->findChild<TakeOffPanel*>("PanelSnyt");
    ASSERT_NE(ruk, nullptr);
    ASSERT_NE(snyt, nullptr);
    EXPECT_FALSE(ruk->isVisible());
    EXPECT_FALSE(snyt->isVisible());

    auto& webRuk = static_cast<FakeBrowser&>(form.Context().webRuk);
    emit form.ToolbarLabel("XPLabel13")->clicked();
    EXPECT_TRUE(ruk->isVisible());
    EXPECT_EQ(webRuk.Requests().size(), 1u);
    emit form.ToolbarLabel("XPLabel13")->clicked();  // shows only; fetches again
    EXPECT_TRUE(ruk->isVisible());
    EXPECT_EQ(webRuk.Requests().size(), 2u);

    emit form.ToolbarLabel("XPLabel5")->clicked();
    EXPECT_TRUE(snyt->isVisible());
    EXPECT_FALSE(snyt->geometry().intersects(ruk->geometry()));
    emit form.ToolbarLabel("XPLabel5")->clicked();
    EXPECT_FALSE(snyt->isVisible());
}
