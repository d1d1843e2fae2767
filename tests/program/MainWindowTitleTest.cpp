// The main window's title names the character after a login.
#include "app/MainWindow.h"
#include "common/Cp1251.h"
#include "program/Composition.h"
#include "session/LoginPanel.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cstdlib>

TEST(MainWindowTitle, NamesTheCharacterAfterALogin) {
    QTemporaryDir tmp;
    ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toLocal8Bit().constData(), 1);
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    WireFeatures(form);
    form.Start();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite"));
    LoginPanel* loginPanel = LoginPanel::Find(form.PanelHost());
    ASSERT_NE(loginPanel, nullptr);
    loginPanel->EnterGame("Стрелок"_w, "secret");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite - Стрелок"));
    loginPanel->EnterGame("demo", "demo");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varsel - Lite - demo"));
    ::unsetenv("XDG_CONFIG_HOME");
}
