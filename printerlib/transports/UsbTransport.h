#pragma once

#include "Transport.h"

struct libusb_context;
struct libusb_device_handle;

namespace ppu {

// A printer on the USB printer class (interface class 7), driven through libusb on
// its bulk OUT and IN endpoints. The kernel's printer driver is detached while the
// interface is claimed and attached again on close.
class UsbTransport final : public Transport {
public:
    // index: 0 for the first printer-class device found, 1 for the second...
    UsbTransport(int index, const TransportTimings& timings);
    ~UsbTransport() override;

    int Open() override;
    void Close() override;
    bool IsOpen() const override { return handle_ != nullptr; }
    int WriteAll(const QByteArray& data) override;
    QString Name() const override;

    // The kernel printer node (/dev/usb/lpN) to use when libusb cannot claim the
    // printer; empty when there is none.
    static QString KernelPrinterNode(int index);

protected:
    Chunk ReadSome(char* buffer, int max, int timeoutMs) override;

private:
    int ErrorCode(int usbError) const;

    int index_;
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    int interface_ = -1;
    unsigned char endpointOut_ = 0;
    unsigned char endpointIn_ = 0; // 0 when the printer has no IN endpoint
    bool driverDetached_ = false;
    QString deviceName_; // "USB printer 1fc9:2016 on bus 1 address 5"
};

} // namespace ppu
