#pragma once

// The Windows USB transport. The Windows build puts this folder ahead of the transports
// folder on the include path, so this header stands in for the libusb one beside it:
// the same class, the same port strings ("USB", "USB2" ...) and the same result codes,
// over the system's own USB printing support instead of libusb.

#include "Transport.h"

#include <memory>

namespace ppu {

namespace WindowsUsb {
class Device;
}

// A printer on the USB printer class, opened through the device interface the system's
// USB printing support gives every USB printer (no driver is replaced): the interface
// paths of SetupAPI, counted in port order, and overlapped reads and writes.
class UsbTransport final : public Transport {
public:
    // index: 0 for the first USB printer in port order, 1 for the second...
    UsbTransport(int index, const TransportTimings& timings);
    ~UsbTransport() override;

    int Open() override;
    void Close() override;
    bool IsOpen() const override;
    int WriteAll(const QByteArray& data) override;
    QString Name() const override;

    // Windows has no kernel printer node besides the interface itself: always empty.
    static QString KernelPrinterNode(int index);

protected:
    Chunk ReadSome(char* buffer, int max, int timeoutMs) override;

private:
    int index_;
    std::unique_ptr<WindowsUsb::Device> device_;
    QString deviceName_; // "USB printer 1fc9:2016"
};

} // namespace ppu
