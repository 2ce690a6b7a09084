// The parallel port on Windows: the port LPTn, written through CreateFileW.
#include "ParallelTransport.h"

#include "WindowsPortTransport.h"

namespace ppu {

std::unique_ptr<Transport> NewParallelTransport(const PortAddress& address, const TransportTimings& timings)
{
    return std::make_unique<WindowsPortTransport>(WindowsPortTransport::Kind::Parallel, address.portName, 0,
                                                  timings);
}

} // namespace ppu
