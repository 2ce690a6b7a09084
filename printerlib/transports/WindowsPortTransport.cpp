#include "WindowsPortTransport.h"

#include "PrinterResult.h"

#include <QElapsedTimer>

#include <algorithm>
#include <windows.h>

namespace ppu {

namespace {

// A write goes out in pieces, so that a printer that stops taking data is noticed
// within the stall limit and the bytes it took are known.
constexpr unsigned long WritePieceBytes = 4096;

} // namespace

WindowsPortTransport::WindowsPortTransport(Kind kind, const QString& port, int baudRate,
                                           const TransportTimings& timings)
    : Transport(timings), kind_(kind), port_(port), baudRate_(baudRate)
{
}

WindowsPortTransport::~WindowsPortTransport()
{
    WindowsPortTransport::Close();
}

QString WindowsPortTransport::Describe(const QString& what, unsigned long error) const
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                                : QStringLiteral("system error %1").arg(error);
    if (text != nullptr)
        ::LocalFree(text);
    return QStringLiteral("%1: %2 (%3)").arg(port_, what, reason);
}

int WindowsPortTransport::OpenFailure(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return Fail(PrinterResult::PortNotFound, port_ + QStringLiteral(": no such device"));
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        // Windows opens a COM or LPT port for one program at a time and refuses the
        // next one with "access denied".
        return Fail(PrinterResult::PortBusy, Describe(QStringLiteral("in use by another program"), error));
    default:
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot open"), error));
    }
}

int WindowsPortTransport::Open()
{
    if (IsOpen())
        return Fail(PrinterResult::AlreadyOpen, port_ + QStringLiteral(" is already open"));
    const std::wstring path = (QStringLiteral("\\\\.\\") + port_).toStdWString();
    const DWORD access = kind_ == Kind::Serial ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return OpenFailure(::GetLastError());
    handle_ = handle;
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event_ == nullptr) {
        const DWORD error = ::GetLastError();
        Close();
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot open"), error));
    }
    return kind_ == Kind::Serial ? SetUpLine() : PrinterResult::Ok;
}

// The printer's speed, 8 data bits, no parity, 1 stop bit, no flow control; DTR and
// RTS on, as a terminal cable expects. The time limits are the transfers' own, so the
// driver is told to return what has come at once.
int WindowsPortTransport::SetUpLine()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle_, &dcb)) {
        const DWORD error = ::GetLastError();
        Close();
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("not a serial port"), error));
    }
    dcb.BaudRate = static_cast<DWORD>(baudRate_);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(handle_, &dcb)) {
        const DWORD error = ::GetLastError();
        Close();
        return Fail(PrinterResult::OpenFailed,
                    Describe(QStringLiteral("the line does not run at %1 baud").arg(baudRate_), error));
    }
    DCB applied{};
    applied.DCBlength = sizeof applied;
    if (!::GetCommState(handle_, &applied) || applied.BaudRate != static_cast<DWORD>(baudRate_)) {
        Close();
        return Fail(PrinterResult::OpenFailed,
                    QStringLiteral("%1: the line does not run at %2 baud").arg(port_).arg(baudRate_));
    }
    // A read returns at once with what the driver holds, and waits for the first
    // byte only as long as the transfer's own limit lets it.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(handle_, &timeouts)) {
        const DWORD error = ::GetLastError();
        Close();
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot set the time limits"), error));
    }
    ::PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return PrinterResult::Ok;
}

void WindowsPortTransport::Close()
{
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (event_ != nullptr) {
        ::CloseHandle(event_);
        event_ = nullptr;
    }
    ClearPending();
}

unsigned long WindowsPortTransport::Transfer(bool write, char* data, unsigned long size, int timeoutMs,
                                             unsigned long& done)
{
    done = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    ::ResetEvent(event_);
    const BOOL finished = write ? ::WriteFile(handle_, data, size, nullptr, &overlapped)
                                : ::ReadFile(handle_, data, size, nullptr, &overlapped);
    if (!finished && ::GetLastError() != ERROR_IO_PENDING)
        return ::GetLastError();
    if (!finished &&
        ::WaitForSingleObject(event_, static_cast<DWORD>(std::max(0, timeoutMs))) != WAIT_OBJECT_0)
        ::CancelIoEx(handle_, &overlapped);
    // Waits for the end of a cancelled transfer too: the driver may have moved some
    // bytes before it stopped, and the buffer must not be touched after this call.
    DWORD moved = 0;
    const BOOL ok = ::GetOverlappedResult(handle_, &overlapped, &moved, TRUE);
    done = moved;
    if (ok)
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_OPERATION_ABORTED ? 0 : error;
}

int WindowsPortTransport::TransferFailure(int fallbackCode, const QString& what, unsigned long error)
{
    switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
        // The adapter was unplugged or the Bluetooth link went away.
        return Fail(PrinterResult::ConnectionClosed, Describe(QStringLiteral("the port went away"), error));
    default:
        return Fail(fallbackCode, Describe(what, error));
    }
}

int WindowsPortTransport::WriteAll(const QByteArray& data)
{
    if (!IsOpen())
        return Fail(PrinterResult::PortNotOpen, port_ + QStringLiteral(": the port is not open"));
    QByteArray pending = data; // WriteFile may hold on to the buffer until the transfer ends
    qsizetype sent = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (sent < pending.size()) {
        const int waitMs = timings_.writeStallMs - static_cast<int>(sinceProgress.elapsed());
        if (waitMs <= 0) {
            // The rest must not trickle out later into the next command.
            if (kind_ == Kind::Serial)
                ::PurgeComm(handle_, PURGE_TXCLEAR);
            return FailStalled(sent, data.size());
        }
        const unsigned long piece =
            static_cast<unsigned long>(std::min<qsizetype>(pending.size() - sent, WritePieceBytes));
        unsigned long moved = 0;
        const unsigned long error = Transfer(true, pending.data() + sent, piece, waitMs, moved);
        if (error != 0)
            return TransferFailure(PrinterResult::WriteFailed, QStringLiteral("write failed"), error);
        if (moved > 0) {
            sent += moved;
            sinceProgress.restart();
        }
    }
    return PrinterResult::Ok;
}

Transport::Chunk WindowsPortTransport::ReadSome(char* buffer, int max, int timeoutMs)
{
    if (!IsOpen())
        return {0, Fail(PrinterResult::PortNotOpen, port_ + QStringLiteral(": the port is not open"))};
    if (kind_ == Kind::Parallel) {
        // A parallel printer sends nothing back: the read waits out its limit empty,
        // as it would for a printer that does not answer.
        ::Sleep(static_cast<DWORD>(std::max(0, timeoutMs)));
        return {0, 0};
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        unsigned long moved = 0;
        const unsigned long error = Transfer(false, buffer, static_cast<unsigned long>(max), 0, moved);
        if (error != 0)
            return {0, TransferFailure(PrinterResult::ReadFailed, QStringLiteral("read failed"), error)};
        if (moved > 0)
            return {static_cast<int>(moved), 0};
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            return {0, 0};
        // Nothing held yet: wait for the first byte, within the limit.
        DWORD mask = 0;
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        ::ResetEvent(event_);
        ::SetCommMask(handle_, EV_RXCHAR);
        if (!::WaitCommEvent(handle_, &mask, &overlapped)) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                const DWORD waitError = ::GetLastError();
                return {0,
                        TransferFailure(PrinterResult::ReadFailed, QStringLiteral("read failed"), waitError)};
            }
            if (::WaitForSingleObject(event_, static_cast<DWORD>(left)) != WAIT_OBJECT_0)
                ::CancelIoEx(handle_, &overlapped);
            DWORD unused = 0;
            ::GetOverlappedResult(handle_, &overlapped, &unused, TRUE);
        }
        if (clock.elapsed() >= timeoutMs) {
            // A last look: a byte may have come just as the time ran out.
            const unsigned long lastError =
                Transfer(false, buffer, static_cast<unsigned long>(max), 0, moved);
            if (lastError != 0)
                return {0,
                        TransferFailure(PrinterResult::ReadFailed, QStringLiteral("read failed"), lastError)};
            return {static_cast<int>(moved), 0};
        }
    }
}

} // namespace ppu
