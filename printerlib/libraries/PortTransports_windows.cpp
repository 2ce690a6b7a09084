#include "PortTransports.h"

#include "PortAddress.h"
#include "PrinterResult.h"
#include "TcpTransport.h"

namespace ppu {

// The Windows build reaches printers over the network. Serial, parallel and USB
// printers need the Windows communications and USB printing calls, which this build
// does not have yet: opening such a port says so instead of pretending to work.
int OpenTransport(const PortAddress& address, const TransportTimings& timings,
                  std::unique_ptr<Transport>& opened, QString& error)
{
    if (address.kind != PortAddress::Kind::Network) {
        error = QStringLiteral("%1: this Windows version reaches printers over the network only")
                    .arg(address.portName);
        return PrinterResult::NotSupported;
    }
    auto transport = std::make_unique<TcpTransport>(address.host, address.tcpPort, timings);
    const int result = transport->Open();
    if (result == PrinterResult::Ok)
        opened = std::move(transport);
    else
        error = transport->Error();
    return result;
}

} // namespace ppu
