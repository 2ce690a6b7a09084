/*
 * Writes and reads a non-blocking descriptor under time limits. An fd_ below zero means closed,
 * and closing, writing and reading check it first. WriteAll keeps sending until the data is out or
 * progress stalls, while ReadSome returns the first bytes that arrive in time. Both wait through
 * PollFor and pause briefly when a node claims to be ready but has nothing to offer. Derived
 * classes can replace the single write, read and close steps without touching these loops.
 */
#include "FdTransport.h"

#include "PrinterResult.h"
#include "Sockets.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <unistd.h>

namespace ppu {

namespace {

// Device nodes without poll support report "ready" at once and answer EAGAIN while
// the printer is busy; they are asked again after this pause.
constexpr int BusyRetryMs = 5;

// A descriptor is waited for as a socket: on Linux that wait serves device nodes too.
int PollFor(int fd, short events, int timeoutMs, short& revents)
{
    net::Watch entry{fd, events, 0};
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // An interrupted wait resumes with the time that is left: 1000 ms interrupted after 300
        // goes on for 700. The floor of 0 matters because poll takes a negative time as no limit.
        const int left = qMax(0, timeoutMs - static_cast<int>(clock.elapsed()));
        const int ready = net::Poll(&entry, 1, left);
        if (ready >= 0 || errno != EINTR) {
            revents = entry.revents;
            return ready;
        }
    }
}

} // namespace

FdTransport::~FdTransport()
{
    // Derived overrides no longer take part at this point, so a class with its own release or
    // close step must call Close in its own destructor. After that fd_ is -1 and this call does
    // nothing.
    FdTransport::Close();
}

void FdTransport::Close()
{
    if (fd_ < 0)
        return;
    // The hook runs first because it may still need the descriptor, and fd_ is reset only after
    // both steps have used it.
    BeforeClose();
    CloseDescriptor();
    fd_ = -1;
    ClearPending();
}

QString FdTransport::Describe(const QString& what, int error) const
{
    return Name() + QStringLiteral(": ") + what + QStringLiteral(" (") + net::ErrorText(error) +
           QLatin1Char(')');
}

// Groups the errors that mean the other end or the device is gone. ReadSome uses it too, for that
// distinction only.
int FdTransport::WriteErrorCode(int error) const
{
    switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
        return PrinterResult::ConnectionClosed;
    default:
        return PrinterResult::WriteFailed;
    }
}

ssize_t FdTransport::WriteBytes(const char* data, size_t size)
{
    return ::write(fd_, data, size);
}

ssize_t FdTransport::ReadBytes(char* buffer, size_t size)
{
    return ::read(fd_, buffer, size);
}

void FdTransport::CloseDescriptor()
{
    ::close(fd_);
}

int FdTransport::WriteAll(const QByteArray& data)
{
    if (fd_ < 0)
        return Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"));
    const char* next = data.constData();
    qsizetype left = data.size();
    QElapsedTimer sinceProgress;
    // Measures the time since the last accepted bytes, not the whole job. With a limit of 5000 ms,
    // a job that moves a chunk every 4000 ms can run for as long as it needs.
    sinceProgress.start();
    bool pollSaidReady = false;
    while (left > 0) {
        // Write first and wait only when the port is full: one call per chunk while
        // the printer keeps up.
        const ssize_t n = WriteBytes(next, static_cast<size_t>(left));
        if (n > 0) {
            next += n;
            left -= n;
            sinceProgress.restart();
            pollSaidReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN, and a write that took 0 bytes, pass on to the wait below; other errors end the
        // job.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            const int code = WriteErrorCode(error);
            return Fail(code, Describe(code == PrinterResult::ConnectionClosed
                                           ? QStringLiteral("connection lost while writing")
                                           : QStringLiteral("write failed"),
                                       error));
        }
        // Device nodes without poll support say "ready" while the printer is busy.
        if (pollSaidReady)
            QThread::msleep(BusyRetryMs);
        // Reports the bytes sent and the total on a stall: with 400 of 1000 left, that is 600 and
        // 1000.
        const int waitMs = timings_.writeStallMs - static_cast<int>(sinceProgress.elapsed());
        if (waitMs <= 0)
            return FailStalled(data.size() - left, data.size());
        short revents = 0;
        const int ready = PollFor(fd_, net::Writable, waitMs, revents);
        if (ready < 0)
            return Fail(PrinterResult::WriteFailed, Describe(QStringLiteral("write failed"), errno));
        // Remembered for the next round: if the write then still takes nothing, the loop sleeps
        // first instead of spinning. A wait that timed out leaves it false, and the write is tried
        // once more before the stall is reported.
        pollSaidReady = ready > 0;
    }
    return PrinterResult::Ok;
}

Transport::Chunk FdTransport::ReadSome(char* buffer, int max, int timeoutMs)
{
    if (fd_ < 0)
        return {0, Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"))};
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The limit runs from entry, so retries do not extend it; once it is used up, the poll
        // only looks at the current state.
        const int left = qMax(0, timeoutMs - static_cast<int>(clock.elapsed()));
        short revents = 0;
        const int ready = PollFor(fd_, net::Readable, left, revents);
        if (ready < 0)
            return {0, Fail(PrinterResult::ReadFailed, Describe(QStringLiteral("read failed"), errno))};
        // Silence is no failure: no bytes with code 0, whereas a closed connection gives no bytes
        // with an error code.
        if (ready == 0)
            return {0, 0};
        const ssize_t n = ReadBytes(buffer, static_cast<size_t>(max));
        if (n > 0)
            return {static_cast<int>(n), 0};
        if (n == 0)
            return {0, Fail(PrinterResult::ConnectionClosed,
                            Name() + QStringLiteral(": the printer closed the connection"))};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Needs its own time check, because a node that always polls as ready would never
            // reach the time-out above.
            if (clock.elapsed() >= timeoutMs)
                return {0, 0};
            QThread::msleep(BusyRetryMs);
            continue;
        }
        const int error = errno;
        // Keeps a lost connection apart and turns every other code into ReadFailed, since
        // WriteErrorCode would answer WriteFailed.
        const int code = WriteErrorCode(error) == PrinterResult::ConnectionClosed
                             ? PrinterResult::ConnectionClosed
                             : PrinterResult::ReadFailed;
        return {0, Fail(code, Describe(QStringLiteral("read failed"), error))};
    }
}

} // namespace ppu
