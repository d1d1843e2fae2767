#include "support/QtMessages.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdio>

namespace {

// Messages of the machine the test runs on, not of the program: no display session, no sound.
constexpr std::array kEnvironment = {
    "XDG_RUNTIME_DIR",
    "QStandardPaths:",
    "Could not connect to any X display",
    "qt.qpa.",
    "libva error",
    "Fontconfig",
    "propagateSizeHints",
    "This plugin does not support",
    "systemTrayWindowChanged",  // the offscreen platform has no tray
};

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    for (const char* known : kEnvironment)
        if (text.contains(known) || category.startsWith(known))
            return;
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "Qt warning: " << text.constData();
}

}  // namespace

void FailTestsOnQtWarnings() {
    qInstallMessageHandler(Handler);
}
