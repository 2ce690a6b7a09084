/*
 * Turns a result code into a fixed English text with one switch and no state. The texts are
 * general: which port failed and what the system answered belong to the description a transport
 * builds when it fails. The code comes in as a plain int, so values outside the enum are accepted
 * too.
 */
#include "PrinterResult.h"

namespace ppu::PrinterResult {

QString Describe(int code)
{
    // Switching on an int, the compiler does not report an enumerator that has no case. A code
    // added to the enum needs its text here as well.
    switch (code) {
    case Ok:
        return QStringLiteral("success");
    case BadHandle:
        return QStringLiteral("invalid printer handle");
    case BadPortString:
        return QStringLiteral("invalid port string");
    case PortNotFound:
        return QStringLiteral("port not found");
    case AccessDenied:
        return QStringLiteral("access to the port denied");
    case AlreadyOpen:
        return QStringLiteral("port already open");
    case PortNotOpen:
        return QStringLiteral("port not open");
    case PortBusy:
        return QStringLiteral("port in use by another program");
    case ConnectionRefused:
        return QStringLiteral("connection refused");
    case ConnectTimeout:
        return QStringLiteral("connection timed out");
    case HostNotFound:
        return QStringLiteral("network address not found");
    case NetworkUnreachable:
        return QStringLiteral("network unreachable");
    case OpenFailed:
        return QStringLiteral("port could not be opened");
    case WriteFailed:
        return QStringLiteral("write failed");
    case WriteIncomplete:
        return QStringLiteral("write incomplete: the printer stopped taking data");
    case ConnectionClosed:
        return QStringLiteral("connection closed by the printer");
    case ReadFailed:
        return QStringLiteral("read failed");
    case PictureUnreadable:
        return QStringLiteral("picture unreadable");
    case PictureTooLarge:
        return QStringLiteral("picture too large");
    case NoPictures:
        return QStringLiteral("no pictures given");
    case BadArgument:
        return QStringLiteral("argument out of range");
    case NotSupported:
        return QStringLiteral("function not offered by this library");
    // Keeps the number in the text, so the -6 of a missing handle reads "unknown result -6".
    default:
        return QStringLiteral("unknown result %1").arg(code);
    }
}

} // namespace ppu::PrinterResult
