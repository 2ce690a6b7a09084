#include "FirstFrame.h"
#include "FormMain_Mobile.h"
#include "ProgramServices.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before the application starts, so they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: PortablePrinterUtility [-CN|-EN|-TW|-JP]\n\n"
                        "Configures and tests portable receipt and label printers.\n"
                        "  -CN, -EN, -TW, -JP  show the windows in Simplified Chinese, English,\n"
                        "                      Traditional Chinese or Japanese (first argument only)\n"
                        "  --help              this text\n"
                        "  --version           the program's version\n"
                        "The command-line tool printer-cli reaches the same functions from scripts.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("PortablePrinterUtility %s\n", PPU_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portable Printer Utility"));
    QApplication::setDesktopFileName(QStringLiteral(PPU_APP_ID));

    ppu::ProgramServices services;

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const bool reportFirstFrame = ppu::TakeFirstFrameOption(arguments);
    ppu::T_frmMain_Mobile mainWindow(services.ctx, arguments);
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
