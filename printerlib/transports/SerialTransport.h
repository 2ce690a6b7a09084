#pragma once

#include "PortAddress.h"
#include "Transport.h"

#include <memory>

namespace ppu {

// A serial line (RS-232, USB serial adapter, Bluetooth serial port profile): the
// given baud rate, 8 data bits, no parity, 1 stop bit, no flow control, opened for
// this program alone. Each platform drives the line with its own system calls
// (SerialTransport_posix.cpp, SerialTransport_windows.cpp); the results and the time
// limits are the same on all of them. Each platform also decides which device the
// port string names ("COM3" is /dev/ttyS2 on Linux and the port COM3 on Windows).
std::unique_ptr<Transport> NewSerialTransport(const PortAddress& address, const TransportTimings& timings);

} // namespace ppu
