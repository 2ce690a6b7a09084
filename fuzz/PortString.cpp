// Port strings of the printer list: parsed as the library opens them, and shown and
// formatted again as the printer editor does.
//   input: PORT STRING \0 PORT NAME \0 SPEED
#include "PortString.h"
#include "FuzzSupport.h"
#include "PortAddress.h"
#include "PrinterResult.h"

using namespace ppu;
using ppu::fuzz::Input;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    const QString portString = QString::fromUtf8(input.Piece());
    const QString name = QString::fromUtf8(input.Piece());
    const QString speed = QString::fromUtf8(input.Rest());

    PortAddress address;
    QString error;
    const int parsed = ParsePortString(portString, address, error);
    PPU_FUZZ_CHECK(parsed == PrinterResult::Ok || parsed == PrinterResult::BadPortString);
    if (parsed == PrinterResult::Ok) {
        if (address.kind == PortAddress::Kind::Network)
            PPU_FUZZ_CHECK(address.tcpPort > 0 && address.tcpPort < 65536 && !address.host.isEmpty());
        if (address.kind == PortAddress::Kind::Serial)
            PPU_FUZZ_CHECK(address.baudRate > 0 && !address.device.isEmpty());
    } else {
        PPU_FUZZ_CHECK(!error.isEmpty());
    }
    for (const QString& type : PortTypes())
        FormatPortString(PortDetailsOf(type, portString));

    // A port the editor stores shows as it was chosen. System port names carry one
    // colon, at their end; commas separate the parts of a port string.
    if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char(',')) ||
        speed.contains(QLatin1Char(',')))
        return 0;
    PortDetails chosen;
    chosen.SerialPort = name + QLatin1Char(':');
    chosen.ParallelPort = name + QLatin1Char(':');
    chosen.BaudRate = speed;
    chosen.Address = name;
    for (const QString& type : PortTypes()) {
        chosen.PortType = type;
        const QString stored = FormatPortString(chosen);
        PPU_FUZZ_CHECK(FormatPortString(PortDetailsOf(type, stored)) == stored);
    }
    return 0;
}
