// gtest main for end-to-end tests with the real engine: the engine's flags are set before the
// QApplication exists, as the program does.
#include "browser/WebEngineBrowser.h"

#include "support/QtMessages.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FailTestsOnQtWarnings();
    return RUN_ALL_TESTS();
}
