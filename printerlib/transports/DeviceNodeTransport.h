#pragma once

#include "FdTransport.h"

namespace ppu {

// A printer behind a device node of the kernel: the parallel printer driver
// (/dev/lp0), the raw parallel port (/dev/parport0, claimed and driven in
// compatibility mode) or the USB printer driver (/dev/usb/lp0).
class DeviceNodeTransport final : public FdTransport {
public:
    DeviceNodeTransport(const QString& device, const TransportTimings& timings);
    ~DeviceNodeTransport() override { Close(); }

    int Open() override;
    QString Name() const override { return device_; }

protected:
    void BeforeClose() override;

private:
    bool IsRawParallelPort() const;

    QString device_;
    bool claimed_ = false;
};

} // namespace ppu
