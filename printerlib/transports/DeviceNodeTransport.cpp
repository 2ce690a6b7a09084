/*
 * Opens a kernel device node for the reading and writing in FdTransport and turns the system's
 * errors into PrinterResult codes with a description. Raw parallel ports must also be claimed
 * before use, and claimed_ remembers that they have to be released. The release happens in
 * BeforeClose, which FdTransport::Close calls while the descriptor is still open.
 */
#include "DeviceNodeTransport.h"

#include "DeviceAccess.h"
#include "PrinterResult.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ppu {

DeviceNodeTransport::DeviceNodeTransport(const QString& device, const TransportTimings& timings)
    : FdTransport(timings), device_(device)
{
}

bool DeviceNodeTransport::IsRawParallelPort() const
{
    return device_.startsWith(QLatin1String("/dev/parport"));
}

int DeviceNodeTransport::Open()
{
    if (fd_ >= 0)
        return Fail(PrinterResult::AlreadyOpen, device_ + QStringLiteral(" is already open"));
    // Non-blocking: the parallel driver would otherwise refuse to open for a printer
    // that is out of paper or off line, and block writes without a time limit.
    const int fd = ::open(device_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message may make calls that change errno.
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Fail(PrinterResult::PortNotFound, device_ + QStringLiteral(": no such device"));
        case EACCES:
        case EPERM:
            return Fail(PrinterResult::AccessDenied, Describe(QStringLiteral("access denied"), error) +
                                                         QStringLiteral("; ") + DeviceAccessAdvice(device_));
        case EBUSY:
            return Fail(PrinterResult::PortBusy,
                        Describe(QStringLiteral("in use by another program"), error));
        default:
            return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot open"), error));
        }
    }
    fd_ = fd;
    if (IsRawParallelPort()) {
        if (::ioctl(fd_, PPCLAIM) != 0) {
            const int error = errno;
            ::close(fd_);
            // Back to -1 so that IsOpen reports a closed port and a later Open can try again
            // instead of answering AlreadyOpen.
            fd_ = -1;
            return Fail(PrinterResult::PortBusy,
                        Describe(QStringLiteral("the parallel port cannot be claimed"), error));
        }
        claimed_ = true;
        int mode = IEEE1284_MODE_COMPAT;
        ::ioctl(fd_, PPSETMODE, &mode);
    }
    return PrinterResult::Ok;
}

// The class's destructor calls Close itself because this override is out of reach once the base
// destructor runs. Nodes that were not claimed skip the release.
void DeviceNodeTransport::BeforeClose()
{
    if (claimed_) {
        ::ioctl(fd_, PPRELEASE);
        claimed_ = false;
    }
}

} // namespace ppu
