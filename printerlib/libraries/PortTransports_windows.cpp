#include "PortTransports.h"

#include "PortAddress.h"
#include "PrinterResult.h"

namespace ppu {

// Windows opens each kind of port with its own calls (Winsock, the communications
// API on \\.\COMn and \\.\LPTn, the USB printing support); there is no second way in
// to a USB printer as the kernel's printer node is on Linux.
int OpenTransport(const PortAddress& address, const TransportTimings& timings,
                  std::unique_ptr<Transport>& opened, QString& error)
{
    auto transport = MakeTransport(address, timings);
    const int result = transport->Open();
    if (result == PrinterResult::Ok)
        opened = std::move(transport);
    else
        error = transport->Error();
    return result;
}

} // namespace ppu
