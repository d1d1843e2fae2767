// The whole program wired on fakes in a folder of its own and started: what the tests that walk
// every window of the program, or drive it through its features, start from.
#pragma once

#include "app/MainWindow.h"
#include "program/Composition.h"
#include "support/ShellFixture.h"

#include <QTemporaryDir>

#include <cstdlib>

struct WiredProgram {
    WiredProgram() {
        WireFeatures(form);
        form.Start();
    }
    ~WiredProgram() { ::unsetenv("XDG_CONFIG_HOME"); }
    WiredProgram(const WiredProgram&) = delete;
    WiredProgram& operator=(const WiredProgram&) = delete;

    QTemporaryDir tmp;
    // The password key goes into the folder too, before the window reads it.
    bool keyInFolder =
        ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toLocal8Bit().constData(), 1) == 0;
    RecordingDialogs dialogs;
    MainWindow form{FakeShellServices(tmp.path().toStdString(), dialogs)};
};
