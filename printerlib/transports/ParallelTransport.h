#pragma once

#include "PortAddress.h"
#include "Transport.h"

#include <memory>

namespace ppu {

// A printer on a parallel port, which takes data and sends nothing back. Each
// platform opens the port its own way (ParallelTransport_posix.cpp: the kernel's
// printer node; ParallelTransport_windows.cpp: the port LPTn).
std::unique_ptr<Transport> NewParallelTransport(const PortAddress& address, const TransportTimings& timings);

} // namespace ppu
