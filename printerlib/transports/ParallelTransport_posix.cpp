/*
 * Reaches the parallel port through the device node in address.device; portName plays no part.
 */
#include "ParallelTransport.h"

#include "DeviceNodeTransport.h"

namespace ppu {

std::unique_ptr<Transport> NewParallelTransport(const PortAddress& address, const TransportTimings& timings)
{
    return std::make_unique<DeviceNodeTransport>(address.device, timings);
}

} // namespace ppu
