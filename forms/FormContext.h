#pragma once

#include "ModelCatalogue.h"
#include "TextStore.h"
#include "mdlGlobal.h"
#include "mdlPrinterLib.h"
#include "mdlPublic_Mobile.h"

namespace ppu {

// Everything a window needs from the layers below, handed in by whoever creates it:
// the program wires the real services, tests wire recording stand-ins.
struct FormContext {
    Environment& env;
    TextStore& texts;
    ModelCatalogue& catalogue;
    MessageBoxService& messages;
    PauseService& pause;
    ProcessLauncher& launcher;
    PrinterLink& printer;
};

} // namespace ppu
