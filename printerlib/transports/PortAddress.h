#pragma once

#include <QString>

namespace ppu {

// What a port string names. The printer list keeps ports in the form the printer
// editor builds them:
//   "USB"                              the first USB printer ("USB2" the second)
//   "/dev/ttyUSB0,BAUDRATE_9600"       a serial line (also "ttyUSB0,...", "COM1,...",
//                                      "/dev/rfcomm0,..." for Bluetooth), 8N1
//   "/dev/lp0", "/dev/usb/lp0", "LPT1" a parallel port
//   "NET,192.168.0.33" or "NET,host:9101"  raw TCP, port 9100 unless given
struct PortAddress {
    enum class Kind { Usb, Serial, Parallel, Network };
    Kind kind = Kind::Usb;
    QString device; // serial or parallel device path
    int baudRate = DefaultBaudRate;
    int usbIndex = 0; // 0 = the first USB printer
    QString host;
    int tcpPort = 9100;
    bool parallelNameMapped = false; // device came from an "LPTn" name
    QString portName;                // the port as the port string names it

    // The printer port every networked printer of the family listens on.
    static constexpr int RawPrintPort = 9100;
    // The speed of a serial line whose port string names none.
    static constexpr int DefaultBaudRate = 9600;
};

// What the printer editor takes as a network printer's address: a host name (labels of
// letters, digits and '-', 1 to 63 characters each, not beginning or ending with '-',
// at most 253 in all) or an IPv4 address (four numbers 0 to 255), optionally followed by
// ':' and a port 1 to 65535.
struct NetworkTargetCheck {
    enum class Verdict { Ok, BadHost, BadPort };
    Verdict verdict = Verdict::Ok;
    QString part; // the host or the port that was refused
    bool Ok() const { return verdict == Verdict::Ok; }
};
NetworkTargetCheck CheckNetworkTarget(const QString& address);

// Parses a port string; 0 and the address, or BadPortString with a description.
int ParsePortString(const QString& portString, PortAddress& address, QString& error);

} // namespace ppu
