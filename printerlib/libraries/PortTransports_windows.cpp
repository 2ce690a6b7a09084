#include "PortTransports.h"

#include "ParallelTransport.h"
#include "PortAddress.h"
#include "PrinterResult.h"
#include "SerialTransport.h"
#include "TcpTransport.h"
#include "UsbTransport.h"

namespace ppu {

namespace {

std::unique_ptr<Transport> MakeTransport(const PortAddress& address, const TransportTimings& timings)
{
    switch (address.kind) {
    case PortAddress::Kind::Network:
        return std::make_unique<TcpTransport>(address.host, address.tcpPort, timings);
    case PortAddress::Kind::Serial:
        return NewSerialTransport(address, timings);
    case PortAddress::Kind::Parallel:
        return NewParallelTransport(address, timings);
    case PortAddress::Kind::Usb:
        break;
    }
    return std::make_unique<UsbTransport>(address.usbIndex, timings);
}

} // namespace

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
