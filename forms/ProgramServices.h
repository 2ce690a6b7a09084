#pragma once

#include "Environment.h"
#include "FormContext.h"
#include "ModelCatalogue.h"
#include "PortPrinterLibrary.h"
#include "PrinterLink.h"
#include "QtServices.h"
#include "TextStore.h"

namespace ppu {

// Everything the windows of a running program share, wired as the program runs them:
// the data, Qt's message boxes, pauses, file choosers and process launcher, and the
// printer libraries behind one active printer. `ctx` is handed to the main window.
struct ProgramServices {
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    QtMessageBoxService messages;
    EventLoopPause pause;
    QtProcessLauncher launcher;
    QtFileChooser files;
    PortPrinterLibrary tspl{LibraryKind::Tspl};
    PortPrinterLibrary cpcl{LibraryKind::Cpcl};
    PortPrinterLibrary esc{LibraryKind::Esc};
    PrinterLink printer{tspl, cpcl, esc, catalogue, pause};
    FormContext ctx{env, texts, catalogue, messages, pause, launcher, files, printer};
};

} // namespace ppu
