#include "FirstFrame.h"
#include "FormMain_Mobile.h"
#include "ProgramServices.h"

#include <QApplication>

int main(int argc, char* argv[])
{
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
