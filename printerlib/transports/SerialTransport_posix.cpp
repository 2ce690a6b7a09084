// The serial line on Linux: the terminal device node driven with termios.
#include "SerialTransport.h"

#include "DeviceAccess.h"
#include "FdTransport.h"
#include "PrinterResult.h"

#include <QFileInfo>

#include <asm/termbits.h> // struct termios2: the speed as a number, not only the B* steps
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ppu {
namespace {

class SerialLine final : public FdTransport {
public:
    SerialLine(const QString& device, int baudRate, const TransportTimings& timings)
        : FdTransport(timings), device_(device), baudRate_(baudRate)
    {
    }
    ~SerialLine() override { Close(); }

    int Open() override;
    int WriteAll(const QByteArray& data) override;
    QString Name() const override { return device_; }

protected:
    void BeforeClose() override;
    int WriteErrorCode(int error) const override;

private:
    int OpenFailure(int error);
    int Configure();
    void Abandon();

    QString device_;
    int baudRate_;
    termios2 saved_{};
    bool restore_ = false;
};

int SerialLine::OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Fail(PrinterResult::PortNotFound, Describe(QStringLiteral("cannot open"), error));
    case EACCES:
    case EPERM:
    case EBUSY:
        // A line another program holds exclusively is refused like one the user may
        // not open; the user's rights on the node tell them apart.
        if (MayOpenDevice(device_))
            return Fail(PrinterResult::PortBusy,
                        Describe(QStringLiteral("in use by another program"), error));
        return Fail(PrinterResult::AccessDenied, Describe(QStringLiteral("access denied"), error) +
                                                     QStringLiteral("; ") + DeviceAccessAdvice(device_));
    case EIO:
    case EAGAIN:
        return Fail(PrinterResult::ConnectionClosed, Describe(QStringLiteral("cannot open"), error));
    default:
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot open"), error));
    }
}

int SerialLine::Open()
{
    if (fd_ >= 0)
        return Fail(PrinterResult::AlreadyOpen, device_ + QStringLiteral(" is already open"));
    if (!QFileInfo::exists(device_))
        return Fail(PrinterResult::PortNotFound, device_ + QStringLiteral(": no such device"));
    // Non-blocking: a line whose modem signals say "no carrier" would otherwise hang
    // the open, and every wait is bounded by poll.
    const int fd = ::open(device_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenFailure(errno);
    fd_ = fd;
    // One program at a time on the line: other programs that lock it (flock) see it
    // taken, and while it is open the kernel refuses further opens to ordinary users.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Abandon();
        return OpenFailure(error == EWOULDBLOCK ? EBUSY : error);
    }
    ::ioctl(fd_, TIOCEXCL);
    return Configure();
}

// Raw bytes at the printer's speed, 8 data bits, no parity, 1 stop bit, no flow
// control, the receiver on and the modem lines ignored; reads return what has come.
int SerialLine::Configure()
{
    termios2 settings{};
    if (::ioctl(fd_, TCGETS2, &settings) != 0) {
        const int error = errno;
        Abandon();
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("not a serial line"), error));
    }
    saved_ = settings;
    settings.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    settings.c_iflag |= IGNPAR;
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = static_cast<speed_t>(baudRate_);
    settings.c_ospeed = static_cast<speed_t>(baudRate_);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::ioctl(fd_, TCSETS2, &settings) != 0) {
        const int error = errno;
        Abandon();
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot set the line"), error));
    }
    restore_ = true;
    // The driver may round a speed its hardware cannot make; the printer would then
    // receive garbage.
    termios2 applied{};
    if (::ioctl(fd_, TCGETS2, &applied) != 0 || applied.c_ospeed != static_cast<speed_t>(baudRate_)) {
        Close();
        return Fail(PrinterResult::OpenFailed,
                    QStringLiteral("%1: the line does not run at %2 baud").arg(device_).arg(baudRate_));
    }
    return PrinterResult::Ok;
}

// Closes a descriptor that did not become a usable line; the error stays as set.
void SerialLine::Abandon()
{
    ::close(fd_);
    fd_ = -1;
}

void SerialLine::BeforeClose()
{
    // The next program finds the line as it was before.
    if (restore_) {
        ::ioctl(fd_, TCSETS2, &saved_);
        restore_ = false;
    }
    ::ioctl(fd_, TIOCNXCL);
}

int SerialLine::WriteAll(const QByteArray& data)
{
    const int result = FdTransport::WriteAll(data);
    // What the printer did not take must not trickle out later into the next command.
    if (result == PrinterResult::WriteIncomplete)
        ::ioctl(fd_, TCFLSH, TCOFLUSH);
    return result;
}

int SerialLine::WriteErrorCode(int error) const
{
    // An adapter unplugged or a Bluetooth link gone leaves the node failing with EIO.
    if (error == EIO)
        return PrinterResult::ConnectionClosed;
    return FdTransport::WriteErrorCode(error);
}

} // namespace

std::unique_ptr<Transport> NewSerialTransport(const PortAddress& address, const TransportTimings& timings)
{
    return std::make_unique<SerialLine>(address.device, address.baudRate, timings);
}

} // namespace ppu
