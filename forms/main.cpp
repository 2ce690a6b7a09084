/*
 * Starts the windowed program and turns its command line into an exit code: 0 after the help or
 * version text, 2 for a bad printer list option, otherwise the event loop's result. Options are
 * handled in stages: the two that only print text come before Qt starts, the others before the
 * main window gets the argument list.
 */
#include "Environment.h"
#include "FirstFrame.h"
#include "FormMain_Mobile.h"
#include "ProgramServices.h"
#include "QtServices.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char* HelpText =
    "Usage: PortablePrinterUtility [-CN|-EN|-TW|-JP] [--list FILE]\n"
    "\n"
    "Configures and tests portable ESC/POS, TSPL, CPCL and ZPL receipt and label printers on USB,\n"
    "serial and Bluetooth, parallel and network ports.\n"
    "\n"
    "Options:\n"
    "  -CN, -EN, -TW, -JP      the language of the windows, as the first argument (Simplified\n"
    "                          Chinese, English, Traditional Chinese, Japanese); default: the\n"
    "                          system's language\n"
    "  --list FILE             use the printer list FILE for this run instead of the user's own\n"
    "  --first-frame-and-quit  print the time to the main window's first frame, then quit\n"
    "  --help                  show this text\n"
    "  --version               show the program's version\n"
    "\n"
    "Environment:\n"
    "  PPU_PRINTER_LIST        a printer list file for this run, as --list FILE\n"
    "  PPU_CODEPAGE            the code page of command texts (a name or a Windows code page\n"
    "                          number); default: the one of the system's locale\n"
    "\n"
    "The user's printer list is PrinterList.txt in the user's configuration folder\n"
    "(~/.config/portable-printer-utility, or $XDG_CONFIG_HOME, on Linux; AppData on Windows)\n"
    "unless the program's own files folder may be written; 'printer-cli where' shows the\n"
    "files in use.\n";

} // namespace

int main(int argc, char* argv[])
{
    // The help needs no display.
    for (int i = 1; i < argc; ++i) {
        // Each position is checked and the first match wins, so "--version --help" prints only the
        // version.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("PortablePrinterUtility %s\n", PPU_VERSION);
            return 0;
        }
    }

    // Must exist before any widget; it also takes Qt's own options out of the arguments.
    QApplication app(argc, argv);
    ppu::UseProgramStyle();
    QApplication::setApplicationName(QStringLiteral("Portable Printer Utility"));
    QApplication::setDesktopFileName(QStringLiteral(PPU_APP_ID));

    QStringList arguments = QApplication::arguments();
    // The first entry is the program's name, not an option.
    arguments.removeFirst();
    QString listError;
    if (!ppu::TakeListOption(arguments, listError)) {
        // Goes to stderr, so that standard output stays free of error text.
        std::fprintf(stderr, "PortablePrinterUtility: %s\n\n%s", qPrintable(listError), HelpText);
        return 2;
    }

    // Declared after the application and before the window, so it is destroyed in between: the
    // window is given services.ctx and must not outlive it.
    ppu::ProgramServices services;
    const bool reportFirstFrame = ppu::TakeFirstFrameOption(arguments);
    ppu::T_frmMain_Mobile mainWindow(services.ctx, arguments);
    mainWindow.AskStateOnSelection = true;
    // Requested before show(), so that the report is in place when the first frame is drawn.
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
