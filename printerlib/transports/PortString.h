#pragma once

#include <QString>
#include <QStringList>

namespace ppu {

// The port of a printer list entry as the printer editor shows it: the port type
// and the details of that type. Ports are named as the system lists them, with a
// trailing colon ("COM3:", "/dev/ttyUSB0:"); the port string holds them without it.
struct PortDetails {
    QString PortType;     // "USB", "COM", "LPT" or "NET"
    QString SerialPort;   // COM: the serial port
    QString BaudRate;     // COM: the speed, as its digits
    QString ParallelPort; // LPT: the parallel port
    QString Address;      // NET: the network address as typed
};

// The port types a printer list entry may have, in the order they are offered.
QStringList PortTypes();
// The serial speeds offered for a port string, slowest first.
QStringList BaudRates();

// The port string of a port, as the printer list stores it and the libraries take it:
//   USB  "USB"
//   COM  the serial port without its first colon, ",BAUDRATE_" and the speed
//   LPT  the parallel port without its first colon
//   NET  "NET," and the address
// Any other port type gives "Invalid", which no library opens.
QString FormatPortString(const PortDetails& port);

// The details a stored port string shows for its port type: the serial or parallel
// port with its colon again, the speed after the first underscore of the part after
// the comma (the speed the libraries use when the string names none), the address
// without its "NET,". Formatting them again gives the same port string.
PortDetails PortDetailsOf(const QString& portType, const QString& portString);

} // namespace ppu
