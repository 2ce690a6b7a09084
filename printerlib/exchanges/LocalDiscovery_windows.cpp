// Printers and ports attached to a Windows machine, from the system's own lists: the
// USB printers of SetupAPI (the printer class's device interfaces) with the device ID
// each gives, and the serial ports of the spooler's port list. Windows has no device
// tree to read, so the root folder the Linux side reads from is not used here.
#include "LocalDiscovery.h"

#include "PortString.h"
#include "WindowsPorts.h"
#include "WindowsUsb.h"

namespace ppu {

QList<FoundPrinter> FindUsbPrinters(const CatalogueMatch& match, const QString&)
{
    QList<FoundPrinter> printers;
    const std::vector<std::u16string> paths = WindowsUsb::PrinterPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A printer another program holds exclusively is listed without its ID.
        DeviceId id;
        WindowsUsb::Device device;
        if (device.Open(paths[i]) == WindowsUsb::Outcome::Done)
            id = DeviceId::ParseWithLength(QByteArray::fromStdString(device.DeviceIdAnswer()));
        FoundPrinter printer;
        printer.PortType = QStringLiteral("USB");
        // The number the USB transport counts it by, so that the entry opens this printer.
        printer.PortString = QString::fromStdString(WindowsUsb::PortString(i));
        printer.Reported = id.Model;
        const CatalogueMatch::Match found = match.Find(id.Model, id.Manufacturer);
        printer.Model = found.Model;
        printer.Language = found.Language.isEmpty() ? id.Language() : found.Language;
        printer.Details = QString::fromStdString(WindowsUsb::Describe(paths[i]));
        if (!id.Manufacturer.isEmpty())
            printer.Details = id.Manufacturer + QStringLiteral(", ") + printer.Details;
        printers << printer;
    }
    return printers;
}

QList<FoundPrinter> FindSerialPorts(const QString&)
{
    QList<FoundPrinter> ports;
    for (const std::u16string& name : WindowsPorts::Classify(WindowsPorts::SpoolerPortNames()).Serial) {
        PortDetails details;
        details.PortType = QStringLiteral("COM");
        details.SerialPort = QString::fromStdU16String(name); // "COM3:", stored as "COM3"
        details.BaudRate = QStringLiteral("9600");
        FoundPrinter port;
        port.PortType = details.PortType;
        port.PortString = FormatPortString(details);
        ports << port;
    }
    return ports;
}

} // namespace ppu
