/*
 * Turns a parsed port address into the transport for it: TCP gets the host and port, USB the
 * index, serial and parallel the whole address.
 */
#include "PortTransports.h"

#include "ParallelTransport.h"
#include "PortAddress.h"
#include "SerialTransport.h"
#include "TcpTransport.h"
#include "UsbTransport.h"

namespace ppu {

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
    // Usb leaves the switch for this line, so every path returns a transport.
    return std::make_unique<UsbTransport>(address.usbIndex, timings);
}

} // namespace ppu
