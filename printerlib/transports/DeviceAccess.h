#pragma once

#include <QString>

namespace ppu {

// Whether this user may read and write a device node: a serial line, a parallel or
// USB printer node, a USB device of the bus. A node that does not exist counts as
// open: there is nothing to refuse yet.
bool MayOpenDevice(const QString& path);

// Why the system refuses this user a device node and what grants access, for the
// description of a port that could not be opened: who may use the node (its owner,
// group and mode) and then either the group the user must join (and log in again
// after joining), or, for USB printers, the udev rule installed with the utility.
QString DeviceAccessAdvice(const QString& path);

// The udev rule that gives the user at the desk access to USB printers, and whether
// it is installed on this machine.
QString UsbPrinterRuleName();
bool UsbPrinterRuleInstalled();

} // namespace ppu
