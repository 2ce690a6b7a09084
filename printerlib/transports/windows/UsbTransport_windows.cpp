/*
 * Drives one USB printer by handing each call to a WindowsUsb::Device and turning its outcomes
 * into the integer result codes callers get. Open must succeed before WriteAll or ReadSome, which
 * otherwise fail with PortNotOpen. WriteAll loops over partial writes until the data is gone or
 * progress stalls, while ReadSome does one timed read and keeps what the caller's buffer cannot
 * take. Open and Close both clear those pending bytes, so they do not carry over from one
 * connection to the next.
 */
#include "UsbTransport.h"

#include "PrinterResult.h"
#include "WindowsUsb.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ppu {

namespace {

// One read: a multiple of every packet size, so no packet overflows it.
constexpr int InTransferBytes = 4096;
// The most offered in one write: 100000 bytes go out as 65536 and then 34464 when each is taken in
// full.
constexpr int OutTransferBytes = 64 * 1024;

// The result codes are those of the libusb transport for the same events, so that a
// window or printer-cli says the same on either system.
int OpenResult(WindowsUsb::Outcome outcome)
{
    switch (outcome) {
    case WindowsUsb::Outcome::Denied:
        return PrinterResult::AccessDenied;
    case WindowsUsb::Outcome::Busy:
        return PrinterResult::PortBusy;
    case WindowsUsb::Outcome::Gone:
        return PrinterResult::ConnectionClosed;
    default:
        return PrinterResult::OpenFailed;
    }
}

// SystemErrorText gets its text from FormatMessageA, in the system's ANSI code page, hence the
// local 8-bit decoding.
QString ErrorText(unsigned long systemError)
{
    return QString::fromLocal8Bit(WindowsUsb::SystemErrorText(systemError));
}

} // namespace

UsbTransport::UsbTransport(int index, const TransportTimings& timings)
    : Transport(timings), index_(index), device_(std::make_unique<WindowsUsb::Device>())
{
}

UsbTransport::~UsbTransport()
{
    // Qualified because virtual dispatch no longer reaches a further override during destruction.
    UsbTransport::Close();
}

bool UsbTransport::IsOpen() const
{
    return device_->IsOpen();
}

QString UsbTransport::Name() const
{
    return deviceName_.isEmpty() ? QStringLiteral("USB printer %1").arg(index_ + 1) : deviceName_;
}

QString UsbTransport::KernelPrinterNode(int)
{
    return {};
}

int UsbTransport::Open()
{
    if (device_->IsOpen())
        return Fail(PrinterResult::AlreadyOpen, Name() + QStringLiteral(" is already open"));
    // Listed afresh on each Open, so the index counts the printers present now; plugging one in or
    // out can change which printer it selects.
    const std::vector<std::u16string> paths = WindowsUsb::PrinterPaths();
    if (index_ < 0 || static_cast<size_t>(index_) >= paths.size()) {
        return Fail(PrinterResult::PortNotFound,
                    index_ == 0 ? QStringLiteral("no USB printer attached")
                                : QStringLiteral("no USB printer number %1 attached").arg(index_ + 1));
    }
    const std::u16string& path = paths[static_cast<size_t>(index_)];
    // Set before the open attempt so that a failure message can name the printer; it also stays
    // after Close for Name().
    deviceName_ = QString::fromStdString(WindowsUsb::Describe(path));
    const WindowsUsb::Outcome outcome = device_->Open(path);
    if (outcome != WindowsUsb::Outcome::Done) {
        return Fail(OpenResult(outcome),
                    QStringLiteral("%1 (%2): %3")
                        .arg(deviceName_, QString::fromStdU16String(path), ErrorText(device_->LastError())));
    }
    ClearPending();
    return PrinterResult::Ok;
}

void UsbTransport::Close()
{
    device_->Close();
    ClearPending();
}

int UsbTransport::WriteAll(const QByteArray& data)
{
    if (!device_->IsOpen())
        return Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"));
    const char* next = data.constData();
    qsizetype left = data.size();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (left > 0) {
        // The limit is on time without progress, not on the whole job: any bytes taken restart the
        // clock.
        const int waitMs = timings_.writeStallMs - static_cast<int>(sinceProgress.elapsed());
        if (waitMs <= 0)
            return FailStalled(data.size() - left, data.size());
        std::size_t written = 0;
        const auto chunk = static_cast<std::size_t>(std::min<qsizetype>(left, OutTransferBytes));
        const WindowsUsb::Outcome outcome = device_->Write(next, chunk, waitMs, written);
        // Counted before the outcome is looked at, since a timed-out write may have moved part of
        // the chunk; sending that part again would duplicate it in the printer's data.
        if (written > 0) {
            next += written;
            left -= static_cast<qsizetype>(written);
            sinceProgress.restart();
        }
        if (outcome == WindowsUsb::Outcome::Done || outcome == WindowsUsb::Outcome::TimedOut)
            continue;
        const int code = outcome == WindowsUsb::Outcome::Gone ? PrinterResult::ConnectionClosed
                                                              : PrinterResult::WriteFailed;
        return Fail(code,
                    QStringLiteral("%1: write failed (%2)").arg(Name(), ErrorText(device_->LastError())));
    }
    return PrinterResult::Ok;
}

Transport::Chunk UsbTransport::ReadSome(char* buffer, int max, int timeoutMs)
{
    if (!device_->IsOpen())
        return {0, Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"))};
    char packet[InTransferBytes];
    std::size_t got = 0;
    const WindowsUsb::Outcome outcome = device_->Read(packet, sizeof packet, std::max(0, timeoutMs), got);
    if (got > 0) {
        // With max 64 and 100 bytes received, 64 are returned and 36 kept pending.
        const int n = std::min(max, static_cast<int>(got));
        std::copy_n(packet, n, buffer);
        if (static_cast<int>(got) > n)
            KeepPending(packet + n, static_cast<int>(got) - n);
        return {n, 0};
    }
    if (outcome == WindowsUsb::Outcome::Done)
        return {0, 0};
    const int code =
        outcome == WindowsUsb::Outcome::Gone ? PrinterResult::ConnectionClosed : PrinterResult::ReadFailed;
    return {0,
            Fail(code, QStringLiteral("%1: read failed (%2)").arg(Name(), ErrorText(device_->LastError())))};
}

} // namespace ppu
