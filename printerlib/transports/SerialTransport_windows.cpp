// The serial line on Windows: the port COMn through the communications API.
#include "SerialTransport.h"

#include "WindowsPortTransport.h"

namespace ppu {

std::unique_ptr<Transport> NewSerialTransport(const PortAddress& address, const TransportTimings& timings)
{
    // The port as the printer list names it: COM3 is the system's COM3, not a
    // device node.
    return std::make_unique<WindowsPortTransport>(WindowsPortTransport::Kind::Serial, address.portName,
                                                  address.baudRate, timings);
}

} // namespace ppu
