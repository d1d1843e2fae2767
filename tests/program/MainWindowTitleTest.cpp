// The main window's title names the character after a login.
#include "app/MainWindow.h"
#include "common/Cp1251.h"
#include "session/LoginPanel.h"
#include "support/WiredProgram.h"

#include <gtest/gtest.h>

TEST(MainWindowTitle, NamesTheCharacterAfterALogin) {
    WiredProgram program;
    MainWindow& form = program.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite"));
    LoginPanel* loginPanel = LoginPanel::Find(form.PanelHost());
    ASSERT_NE(loginPanel, nullptr);
    // The title is read as soon as EnterGame returns, with no event loop run between, so it must
    // already be set by then.
    loginPanel->EnterGame("Стрелок"_w, "secret");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite - Стрелок"));
    // A second login replaces the name; it isn't appended after the first.
    loginPanel->EnterGame("demo", "demo");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite - demo"));
}
