#include "LocalDiscovery.h"

#include "PortString.h"
#include "SystemPorts.h"

namespace ppu {

// Windows has no device tree to read: the root folder serves only the Linux fixture
// trees and is not used here.

// USB printers are found through the system's USB printing support, which this build
// does not have yet: none is listed.
QList<FoundPrinter> FindUsbPrinters(const CatalogueMatch&, const QString&)
{
    return {};
}

// The COM ports of the spooler's port list ("COM1:"), at 9600 baud as on Linux.
QList<FoundPrinter> FindSerialPorts(const QString&)
{
    QList<FoundPrinter> ports;
    for (const QString& name : EnumerateSystemPorts().Serial) {
        PortDetails details;
        details.PortType = QStringLiteral("COM");
        details.SerialPort = name;
        details.BaudRate = QStringLiteral("9600");
        FoundPrinter port;
        port.PortType = details.PortType;
        port.PortString = FormatPortString(details);
        ports << port;
    }
    return ports;
}

} // namespace ppu
