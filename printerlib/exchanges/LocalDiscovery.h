#pragma once

#include "DeviceId.h"

#include <QList>
#include <QString>

namespace ppu {

// Printers and ports attached to this machine, read from the system's device tree (sysfs)
// under a root folder: "/" on a running system; tests point it at a fixture tree.

// USB printers: every interface of printer class (7) with its IEEE 1284 device ID, as
// the kernel's printer driver shows it (ieee1284_id) or, on the running system, as the
// printer answers the GET_DEVICE_ID request through libusb; matched to the catalogue.
// Their port string is "USB", the port the printer list stores for a USB printer.
QList<FoundPrinter> FindUsbPrinters(const CatalogueMatch& match, const QString& root = QStringLiteral("/"));

// Serial ports: USB serial adapters (ttyUSB, ttyACM) with the adapter's vendor and
// product IDs, maker, product and serial number, on-board ports that have a UART, and
// bound Bluetooth rfcomm devices with their remote address and channel. Their port
// string is the device at 9600 baud, which the printer editor lets the user change.
QList<FoundPrinter> FindSerialPorts(const QString& root = QStringLiteral("/"));

} // namespace ppu
