// GoogleTest main for tests that create widgets: one QApplication for the run.
#include "QtServices.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The Windows build's tests under Wine: the offscreen platform's fonts (tests/wine-test.sh.in).
    if (!qEnvironmentVariableIsEmpty("PPU_TEST_FONT_DIR") && qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("PPU_TEST_FONT_DIR"));
    QApplication app(argc, argv);
    ppu::UseProgramStyle(); // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
