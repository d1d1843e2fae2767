// gtest main for tests that need a QApplication (panel tests offscreen, engine tests under X).
#include "support/QtMessages.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FailTestsOnQtWarnings();
    return RUN_ALL_TESTS();
}
