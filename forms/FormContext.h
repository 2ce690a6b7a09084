#pragma once

#include "Environment.h"
#include "ModelCatalogue.h"
#include "PrinterLink.h"
#include "Services.h"
#include "TextStore.h"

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
    FileChooserService& files;
    PrinterLink& printer;

    // A shared message text (keys beginning with "_").
    QString Global(const char* key) const { return texts.Global(QString::fromLatin1(key)); }

    // Error box titled "_MSG_Title_Error"; details explain the failure further.
    void ShowError(const QString& text, const QString& details = {}) const;
    // Information box titled "_MSG_Title_Message".
    void ShowInformation(const QString& text) const;
    // Error box with the message key's text, ":" and the library code; its details carry
    // the library's own description of the failure.
    void ShowLibraryError(const char* key, int code, LibraryKind library) const;
    // The same for the library the selected printer dispatches to.
    void ShowLibraryError(const char* key, int code) const
    {
        ShowLibraryError(key, code, printer.DispatchedLibrary());
    }
};

} // namespace ppu
