#pragma once

#include "BenchSupport.h"

#include "FormContext.h"
#include "RecordingFileChooser.h"
#include "RecordingMessageBoxService.h"
#include "RecordingProcessLauncher.h"
#include "TempProgramDir.h"

namespace ppu::bench {

// What a window receives in the running program, in a program folder of its own with the
// delivered data and the given printer list: our libraries and the program's pause (which
// adds up the waits asked for), with message boxes and file dialogs recorded and answered
// instead of shown, so that nothing waits for a hand.
struct WindowRig {
    test::TempProgramDir dir;
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    test::RecordingMessageBoxService messages;
    CountingPause pause;
    test::RecordingProcessLauncher launcher;
    test::RecordingFileChooser files;
    TransportTimings timings;
    PortPrinterLibrary tspl{LibraryKind::Tspl, timings}, cpcl{LibraryKind::Cpcl, timings},
        esc{LibraryKind::Esc, timings};
    PrinterLink printer{tspl, cpcl, esc, catalogue, pause};
    FormContext ctx{env, texts, catalogue, messages, pause, launcher, files, printer};

    explicit WindowRig(const QByteArray& printerList)
    {
        test::CopyDeliveredData(dir.ProgramDir());
        dir.WriteFile(QStringLiteral("PrinterList.txt"), printerList);
        env.ProgramDir = dir.ProgramDir();
    }
};

} // namespace ppu::bench
