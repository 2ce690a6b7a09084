#pragma once

#include "Transport.h"

#include <QString>

#include <memory>

namespace ppu {

struct PortAddress;

// Opens the port of a printer: the transport for the address's kind, and on a
// failure the reason in words. Each platform has its ports in its own file
// (PortTransports_posix.cpp, PortTransports_windows.cpp).
int OpenTransport(const PortAddress& address, const TransportTimings& timings,
                  std::unique_ptr<Transport>& opened, QString& error);

// The transport of the address's kind, not yet open: the same on every platform, whose
// own transports the build puts behind the same headers.
std::unique_ptr<Transport> MakeTransport(const PortAddress& address, const TransportTimings& timings);

} // namespace ppu
