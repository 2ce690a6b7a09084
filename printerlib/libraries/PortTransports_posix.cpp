#include "PortTransports.h"

#include "DeviceNodeTransport.h"
#include "PortAddress.h"
#include "PrinterResult.h"
#include "UsbTransport.h"

namespace ppu {

// Opens the port; a USB printer that libusb cannot claim (no rights on the USB
// device, or the bus not reachable) is tried through the kernel's printer node.
int OpenTransport(const PortAddress& address, const TransportTimings& timings,
                  std::unique_ptr<Transport>& opened, QString& error)
{
    auto transport = MakeTransport(address, timings);
    const int result = transport->Open();
    if (result == PrinterResult::Ok) {
        opened = std::move(transport);
        return result;
    }
    error = transport->Error();
    if (address.parallelNameMapped && result == PrinterResult::PortNotFound) {
        const QString n = address.device.mid(address.device.lastIndexOf(QLatin1String("lp")) + 2);
        error =
            QStringLiteral("%1: no parallel port present (none of /dev/lp%2, /dev/parport%2, /dev/usb/lp%2)")
                .arg(address.portName, n);
    }
    if (address.kind != PortAddress::Kind::Usb)
        return result;
    const QString node = UsbTransport::KernelPrinterNode(address.usbIndex);
    if (node.isEmpty())
        return result;
    auto fallback = std::make_unique<DeviceNodeTransport>(node, timings);
    const int fallbackResult = fallback->Open();
    if (fallbackResult == PrinterResult::Ok) {
        opened = std::move(fallback);
        return fallbackResult;
    }
    error += QStringLiteral("; ") + fallback->Error();
    return result;
}

} // namespace ppu
