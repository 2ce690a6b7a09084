#pragma once

#include <QString>

namespace ppu {

// The result codes of our printer libraries. 0 is success; every other value names
// one kind of failure, and the library's LastErrorDescription says what exactly
// happened (which port, what the operating system or the peer answered).
// -6 is not a library code: the printer link answers it for a missing handle.
namespace PrinterResult {
enum Code : int {
    Ok = 0,
    BadHandle = 1,          // the handle was not made by this library
    BadPortString = 2,      // the port string cannot be understood
    PortNotFound = 3,       // no such device, or no printer on that bus
    AccessDenied = 4,       // the operating system refused access to the device
    AlreadyOpen = 5,        // the handle's port is already open
    PortNotOpen = 10,       // a transfer on a handle whose port is closed
    PortBusy = 11,          // another program holds the device
    ConnectionRefused = 12, // nothing listens at the network address
    ConnectTimeout = 13,    // the network address did not answer in time
    HostNotFound = 14,      // the network name cannot be resolved
    NetworkUnreachable = 15,
    OpenFailed = 16,       // any other failure while opening
    WriteFailed = 20,      // the device or the peer rejected the data
    WriteIncomplete = 21,  // the printer stopped taking data before all was sent
    ConnectionClosed = 22, // the peer closed the connection or the device went away
    ReadFailed = 30,
    PictureUnreadable = 40, // a picture file is missing or in no readable format
    PictureTooLarge = 41,   // a picture exceeds the stored-image limits
    NoPictures = 42,        // an image definition without any picture
    BadArgument = 50,       // a value outside the range a command accepts
    NotSupported = 51,      // the function does not belong to this library
};

// A short English description of a code, for logs and error details.
QString Describe(int code);
} // namespace PrinterResult

} // namespace ppu
