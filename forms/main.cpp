#include "FirstFrame.h"
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "PortPrinterLibrary.h"
#include "QtServices.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portable Printer Utility"));
    QApplication::setDesktopFileName(QStringLiteral(PPU_APP_ID));

    ppu::Environment env;
    ppu::TextStore texts;
    ppu::ModelCatalogue catalogue(texts);
    ppu::QtMessageBoxService messages;
    ppu::EventLoopPause pause;
    ppu::QtProcessLauncher launcher;
    ppu::QtFileChooser files;
    ppu::PortPrinterLibrary tspl(ppu::LibraryKind::Tspl);
    ppu::PortPrinterLibrary cpcl(ppu::LibraryKind::Cpcl);
    ppu::PortPrinterLibrary esc(ppu::LibraryKind::Esc);
    ppu::PrinterLink printer(tspl, cpcl, esc, catalogue, pause);
    ppu::FormContext ctx{env, texts, catalogue, messages, pause, launcher, files, printer};

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const bool reportFirstFrame = ppu::TakeFirstFrameOption(arguments);
    ppu::T_frmMain_Mobile mainWindow(ctx, arguments);
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
