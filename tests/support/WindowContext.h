#pragma once

#include "FakePrinterLibrary.h"
#include "FormContext.h"
#include "NonSleepingPause.h"
#include "PortPrinterLibrary.h"
#include "PrinterStatusQuery.h"
#include "RecordingFileChooser.h"
#include "RecordingMessageBoxService.h"
#include "RecordingProcessLauncher.h"

#include <memory>

namespace ppu::test {

// Three scripted libraries, for tests of the windows' rules.
struct FakeLibraries {
    FakePrinterLibrary tspl, cpcl, esc;
};

// Makes the libraries of the main window's state query as copies of the scripted ones,
// their answers included: the query reads from its copies on its own thread, and what it
// did is in the copies, not in the originals.
inline LibraryMaker ScriptCopies(const FakeLibraries& fakes)
{
    return [&fakes](LibraryKind kind, const TransportTimings&) -> std::unique_ptr<PrinterLibrary> {
        return std::make_unique<FakePrinterLibrary>(kind == LibraryKind::Tspl   ? fakes.tspl
                                                    : kind == LibraryKind::Cpcl ? fakes.cpcl
                                                                                : fakes.esc);
    };
}

// The program's own libraries, for end-to-end tests against virtual printers.
struct PortLibraries {
    PortPrinterLibrary tspl{LibraryKind::Tspl}, cpcl{LibraryKind::Cpcl}, esc{LibraryKind::Esc};
};

// Everything a window receives, wired to recording services and the given libraries.
// Test fixtures derive from it and hand `ctx` to the windows they create.
template <typename Libraries, typename Pause = NonSleepingPause> struct WindowContext : Libraries {
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    RecordingMessageBoxService messages;
    Pause pause;
    RecordingProcessLauncher launcher;
    RecordingFileChooser files;
    PrinterLink printer{this->tspl, this->cpcl, this->esc, catalogue, pause};
    FormContext ctx{env, texts, catalogue, messages, pause, launcher, files, printer};
};

} // namespace ppu::test
