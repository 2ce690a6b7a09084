#pragma once

// USB printers on Windows, through the system's own USB printing support: every USB
// printer has a device interface of the USB printer class, which SetupAPI lists and
// CreateFileW opens, so no driver has to be replaced. Standard C++ only in this header,
// so that the Qt layer above it never sees <windows.h> and its macros.

#include <cstddef>
#include <string>
#include <vector>

namespace ppu::WindowsUsb {

// How a call on a USB printer ended, in the terms the transport reports.
enum class Outcome {
    Done,     // the call did what was asked (a read may still have got nothing)
    TimedOut, // the time ran out; a transfer may have moved some bytes before
    Gone,     // the printer went away (unplugged, switched off)
    Denied,   // the system refused access
    Busy,     // another program holds the printer
    Failed,   // any other failure
};

// The outcome of a failed CreateFileW and of a failed read or write, by the system's
// error code (GetLastError).
Outcome OpenOutcome(unsigned long systemError);
Outcome TransferOutcome(unsigned long systemError);

// The vendor and product IDs an interface path names ("\\?\usb#vid_1fc9&pid_2016#...");
// false when it names none.
bool VendorProduct(const std::u16string& path, unsigned& vendor, unsigned& product);

// The interface paths in the order the port strings count the printers: "USB" (or
// "USB1") is the first, "USB2" the second. SetupAPI gives no order of its own that lasts
// from one plug-in to the next, so the paths are ordered by their text without regard to
// case: by vendor and product, then by the instance (the printer's serial number when it
// has one). The same path listed twice counts once.
std::vector<std::u16string> InPortOrder(std::vector<std::u16string> paths);

// The port string of the printer at `index` of that order, as the printer list stores it
// on every system: "USB" for the first, "USB2", "USB3" ... for the others.
std::string PortString(std::size_t index);

// "USB printer 1fc9:2016", or "USB printer" when the path names no IDs.
std::string Describe(const std::u16string& path);

// --- The system's side -------------------------------------------------------------

// The device interface paths of the USB printers present (SetupAPI, the USB printer
// interface class), in port order; empty when there are none or SetupAPI cannot say.
std::vector<std::u16string> PrinterPaths();

// The system's text for an error code, without its line end.
std::string SystemErrorText(unsigned long systemError);

// One opened USB printer interface: overlapped reads and writes, each bounded in time.
class Device {
public:
    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opens an interface path (read and write, shared with the spooler's port monitor,
    // which opens the same printer for print jobs).
    Outcome Open(const std::u16string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // Hands at most `size` bytes to the printer, waiting at most waitMs for it to take
    // them; `written` says how many it took, also when the time ran out.
    Outcome Write(const char* data, std::size_t size, int waitMs, std::size_t& written);
    // Waits at most waitMs for the printer to send something, then gives what one read
    // brings (at most `max` bytes, which must hold a whole USB packet). Nothing arriving
    // is Done with got 0.
    Outcome Read(char* buffer, std::size_t max, int waitMs, std::size_t& got);
    // The printer's IEEE 1284 device ID as the system's printing support answers it: two
    // big-endian length bytes, then "MFG:...;MDL:...;CMD:...;". Empty when it gives none.
    std::string DeviceIdAnswer();

    // The system's error code of the last failure.
    unsigned long LastError() const { return lastError_; }

private:
    Outcome Transfer(bool write, char* buffer, std::size_t size, int waitMs, std::size_t& done);

    void* handle_ = nullptr; // HANDLE; null when closed
    void* event_ = nullptr;  // the event an overlapped transfer signals
    unsigned long lastError_ = 0;
};

} // namespace ppu::WindowsUsb
