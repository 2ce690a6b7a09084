#pragma once

#include <QStringList>
#include <functional>

namespace ppu {

// The serial and parallel ports the system knows, each named as the system names
// it and followed by a colon ("/dev/ttyUSB0:", "/dev/usb/lp0:"). A stored port
// string holds the name without that colon.
struct SystemPorts {
    QStringList Serial;
    QStringList Parallel;
    // The ports of both lists this user may not open (no read and write rights on
    // the device node), named the same way.
    QStringList NoAccess;
};

// Where the printer editor gets its port lists; tests hand in a fixed list.
using PortSource = std::function<SystemPorts()>;

// The ports of this machine: serial ports (USB serial, ACM, on-board, Bluetooth
// rfcomm) and the kernel's parallel printer nodes /dev/lp* and /dev/usb/lp*, with
// those closed to this user.
SystemPorts EnumerateSystemPorts();

} // namespace ppu
