/*
 * Lists the USB printers and serial ports of a Linux machine by reading sysfs below a given root.
 * For USB, the device ID of each printer interface is matched to the catalogue, and the bus and
 * device numbers are remembered so that the libusb pass, run only on the real root, adds just the
 * devices the tree did not show. Serial ports are told apart by the name of their tty, and those
 * without hardware behind them are dropped. A missing attribute reads as empty text, so it makes
 * the details poorer and does not end the search.
 */
#include "LocalDiscovery.h"

#include "PortString.h"
#include "UsbLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ppu {
namespace {

// One attribute of the device tree: its first line, trimmed; empty when it is missing.
QString attribute(const QString& dir, const char* name)
{
    QFile file(dir + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).section(u'\n', 0, 0).trimmed();
}

// Gives the bytes as they are, without the cut at the first line and the decoding of attribute(),
// so the device ID reaches its parser whole.
QByteArray rawAttribute(const QString& dir, const char* name)
{
    QFile file(dir + u'/' + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

// What the system knows of a USB device: "maker product, VID:PID, serial N".
QString usbDeviceDetails(const QString& device)
{
    // Each part is added only when it is there, so no separator stands alone: a device without
    // names or serial number gives just "USB 1234:5678".
    QStringList parts;
    const QString name = (attribute(device, "manufacturer") + u' ' + attribute(device, "product")).trimmed();
    if (!name.isEmpty())
        parts << name;
    const QString vendor = attribute(device, "idVendor");
    if (!vendor.isEmpty())
        parts << QStringLiteral("USB %1:%2").arg(vendor, attribute(device, "idProduct"));
    const QString serial = attribute(device, "serial");
    if (!serial.isEmpty())
        parts << QStringLiteral("serial %1").arg(serial);
    return parts.join(QStringLiteral(", "));
}

// The catalogue's language wins, and the device ID's own fills in when the match has none. An
// empty ID still makes an entry, told apart by its details.
FoundPrinter usbPrinter(const DeviceId& id, const CatalogueMatch& match, const QString& details)
{
    FoundPrinter printer;
    printer.PortType = QStringLiteral("USB");
    printer.PortString = QStringLiteral("USB");
    printer.Reported = id.Model;
    const CatalogueMatch::Match found = match.Find(id.Model, id.Manufacturer);
    printer.Model = found.Model;
    printer.Language = found.Language.isEmpty() ? id.Language() : found.Language;
    printer.Details = details;
    return printer;
}

// Printers the system does not show through a printer driver: asked for their device ID
// through libusb. Devices already listed (bus and address in `seen`) are left out.
void addLibusbPrinters(QList<FoundPrinter>& printers, const CatalogueMatch& match, const QSet<QString>& seen)
{
    const UsbFunctions* usb = Usb();
    if (!usb)
        return;
    libusb_context* context = nullptr;
    // The scan has a context of its own; once it exists, each path below has to reach exit.
    if (usb->init(&context) != LIBUSB_SUCCESS)
        return;
    libusb_device** list = nullptr;
    // A negative count is an error code: the loop then does not run, and there is no list to free.
    const ssize_t count = usb->get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        // Must have the same form as the key FindUsbPrinters builds from busnum and devnum, such
        // as 1/5; otherwise a printer would be listed twice.
        const QString where =
            QStringLiteral("%1/%2").arg(usb->get_bus_number(device)).arg(usb->get_device_address(device));
        if (seen.contains(where))
            continue;
        libusb_device_descriptor descriptor{};
        libusb_config_descriptor* config = nullptr;
        if (usb->get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS ||
            usb->get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS)
            continue;
        for (int n = 0; n < config->bNumInterfaces; ++n) {
            const libusb_interface& interface = config->interface[n];
            // This continue belongs to the interface loop, so the configuration is still freed
            // below. Only the first setting of an interface is looked at, and the break further
            // down leaves one entry per device.
            if (interface.num_altsetting < 1 ||
                interface.altsetting[0].bInterfaceClass != LIBUSB_CLASS_PRINTER)
                continue;
            const libusb_interface_descriptor& setting = interface.altsetting[0];
            QString details = QStringLiteral("USB %1:%2")
                                  .arg(descriptor.idVendor, 4, 16, QLatin1Char('0'))
                                  .arg(descriptor.idProduct, 4, 16, QLatin1Char('0'));
            // Stays empty when the device cannot be opened or does not answer; the printer is then
            // listed by its USB numbers alone.
            DeviceId id;
            libusb_device_handle* handle = nullptr;
            if (usb->open(device, &handle) == LIBUSB_SUCCESS) {
                // GET_DEVICE_ID: class request 0 to the interface; the value is the
                // configuration's index, the index the interface and its setting.
                unsigned char answer[1024];
                const int got = usb->control_transfer(
                    handle,
                    static_cast<uint8_t>(int{LIBUSB_ENDPOINT_IN} | int{LIBUSB_REQUEST_TYPE_CLASS} |
                                         int{LIBUSB_RECIPIENT_INTERFACE}),
                    0, static_cast<uint16_t>(config->bConfigurationValue - 1),
                    static_cast<uint16_t>((setting.bInterfaceNumber << 8) | setting.bAlternateSetting),
                    answer, sizeof answer, 1000);
                // The answer to this request begins with a two-byte length, which the sysfs
                // attribute does not have; hence a different parser here.
                if (got > 0)
                    id = DeviceId::ParseWithLength(QByteArray(reinterpret_cast<const char*>(answer), got));
                usb->close(handle);
            } else {
                details += QStringLiteral(", no access");
            }
            printers << usbPrinter(id, match, details);
            break;
        }
        usb->free_config_descriptor(config);
    }
    // The 1 also drops the list's reference to each device, so no device pointer may be used
    // afterwards. This has to come before exit.
    if (count >= 0)
        usb->free_device_list(list, 1);
    usb->exit(context);
}

QString serialPortString(const QString& device)
{
    PortDetails port;
    port.PortType = QStringLiteral("COM");
    port.SerialPort = device + u':';
    port.BaudRate = QStringLiteral("9600");
    return FormatPortString(port);
}

} // namespace

QList<FoundPrinter> FindUsbPrinters(const CatalogueMatch& match, const QString& root)
{
    QList<FoundPrinter> printers;
    QSet<QString> seen; // bus/address of the devices listed
    const QDir devices(QDir(root).filePath(QStringLiteral("sys/bus/usb/devices")));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString interface = devices.filePath(name);
        // Names with a colon are interfaces: 1-2:1.0 belongs to the device 1-2, whose folder holds
        // the names and numbers. The class attribute is two hex digits, so class 7 reads "07".
        if (!name.contains(u':') || attribute(interface, "bInterfaceClass") != u"07")
            continue;
        const QString device = devices.filePath(name.section(u':', 0, 0));
        seen << attribute(device, "busnum") + u'/' + attribute(device, "devnum");
        DeviceId id = DeviceId::Parse(rawAttribute(interface, "ieee1284_id"));
        if (id.Model.isEmpty()) { // no printer driver: the names the device gives
            id.Model = attribute(device, "product");
            id.Manufacturer = attribute(device, "manufacturer");
        }
        QString details = usbDeviceDetails(device);
        // Without a printer driver bound to the interface this folder is missing; the list is then
        // empty and no node is named.
        const QStringList nodes =
            QDir(interface + QStringLiteral("/usbmisc")).entryList({QStringLiteral("lp*")});
        if (!nodes.isEmpty())
            details += QStringLiteral(", /dev/usb/") + nodes.front();
        printers << usbPrinter(id, match, details);
    }
    // libusb sees the real bus whatever the root is, so with a fixture tree it would mix this
    // machine's printers into the result. The canonical path also recognises "/" written with dots
    // or reached through a link.
    if (QDir(root).canonicalPath() == QLatin1String("/"))
        addLibusbPrinters(printers, match, seen);
    return printers;
}

QList<FoundPrinter> FindSerialPorts(const QString& root)
{
    QList<FoundPrinter> ports;
    const QDir ttys(QDir(root).filePath(QStringLiteral("sys/class/tty")));
    // Sorted as text, so ttyS10 comes before ttyS2. A continue in the branches below leaves a port
    // out, since it is added only at the end.
    for (const QString& name : ttys.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString tty = ttys.filePath(name);
        FoundPrinter port;
        port.PortType = QStringLiteral("COM");
        port.PortString = serialPortString(QStringLiteral("/dev/") + name);
        if (name.startsWith(QLatin1String("rfcomm"))) {
            // A bound Bluetooth link: the remote device's address and its channel.
            const QString address = attribute(tty, "address");
            const QString channel = attribute(tty, "channel");
            port.Details = QStringLiteral("Bluetooth %1").arg(address.toUpper());
            if (!channel.isEmpty())
                port.Details += QStringLiteral(", channel %1").arg(channel);
        } else if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"))) {
            // The adapter is the USB device the port's interface belongs to.
            QString dir = QFileInfo(tty + QStringLiteral("/device")).canonicalFilePath();
            // The link leads to a folder somewhere below the USB device, so the loop climbs until
            // one holds idVendor. A missing link gives an empty path and a climb without success
            // ends at "/"; either way the port is left out.
            while (!dir.isEmpty() && dir != u"/" && !QFileInfo::exists(dir + QStringLiteral("/idVendor")))
                dir = QFileInfo(dir).path();
            if (dir.isEmpty() || dir == u"/")
                continue;
            port.Reported = (attribute(dir, "manufacturer") + u' ' + attribute(dir, "product")).trimmed();
            port.Details = usbDeviceDetails(dir);
        } else if (QFileInfo::exists(tty + QStringLiteral("/device"))) {
            // An on-board port: only one with a UART behind it (type 0 is a placeholder).
            const QString type = attribute(tty, "type");
            if (type.isEmpty() || type == u"0")
                continue;
        } else {
            continue; // consoles and pseudo-terminals
        }
        ports << port;
    }
    return ports;
}

} // namespace ppu
