// The virtual printer's state file: any bytes as the dump it reads at start. A dump it
// takes is taken whole, and the dump it then writes it takes again.
#include "FuzzSupport.h"
#include "ProtocolSession.h"
#include "StateJson.h"
#include "VirtualPrinter.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vprinter;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ppu::fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonObject dump = QJsonDocument::fromJson(bytes).object();
    const EngineOptions options = EngineOptions::ForFamily(*FindFamily(QStringLiteral("Plover")));
    VirtualPrinter printer(options);
    QString error;
    if (!RestoreState(printer, dump, &error)) {
        PPU_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    // The restored printer works, and what it dumps reads back.
    auto session = printer.OpenSession();
    session->Feed(QByteArrayLiteral("\x12\x62"
                                    "fuzz\n\x1c\x70\x01\x00"));
    session->End();
    VirtualPrinter again(options);
    QString againError;
    const bool taken = RestoreState(again, StateToJson(printer), &againError);
    if (!taken)
        std::fprintf(stderr, "its own dump was refused: %s\n", qPrintable(againError));
    PPU_FUZZ_CHECK(taken);
    return 0;
}
