/*
 * Reaches a printer over TCP by trying its resolved addresses in turn, and supplies the raw send,
 * receive and close on the connected socket. Open lets Connect make each attempt and turns the
 * last errno code into a result code with a text. A successful Connect stores the socket in fd_,
 * which the byte calls then use.
 */
#include "TcpTransport.h"

#include "PrinterResult.h"
#include "Sockets.h"

#include <cerrno>

namespace ppu {

TcpTransport::TcpTransport(const QString& host, int port, const TransportTimings& timings)
    : FdTransport(timings), host_(host), port_(port)
{
}

QString TcpTransport::Name() const
{
    // An IPv6 address holds colons itself, so brackets set the port apart: ::1 with port 9100
    // reads [::1]:9100.
    const QString host =
        host_.contains(QLatin1Char(':')) ? QLatin1Char('[') + host_ + QLatin1Char(']') : host_;
    return host + QLatin1Char(':') + QString::number(port_);
}

int TcpTransport::Connect(const net::Address& address)
{
    const int fd = net::OpenStream(address.family);
    if (fd < 0)
        return errno;
    net::Tune(fd, timings_.sendBufferBytes); // commands are short: no coalescing delay

    int error = 0;
    if (net::Connect(fd, address) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            net::Watch entry{fd, net::Writable, 0};
            int ready;
            do {
                ready = net::Poll(&entry, 1, timings_.connectTimeoutMs);
            } while (ready < 0 && errno == EINTR);
            // A failed attempt ends the wait too, so the socket is asked for the outcome.
            error = ready == 0 ? ETIMEDOUT : net::PendingError(fd);
        }
    }
    // fd_ stays untouched on failure, so Open can go on to the next address.
    if (error != 0) {
        net::Close(fd);
        return error;
    }
    fd_ = fd;
    return 0;
}

int TcpTransport::Open()
{
    if (fd_ >= 0)
        return Fail(PrinterResult::AlreadyOpen, Name() + QStringLiteral(" is already open"));
    QString resolveError;
    const QList<net::Address> found = net::Resolve(host_.toUtf8(), port_, resolveError);
    if (found.isEmpty())
        return Fail(PrinterResult::HostNotFound,
                    QStringLiteral("%1: address not found (%2)").arg(host_, resolveError));

    int error = EADDRNOTAVAIL;
    // Each address gets the full time limit: at 3000 ms, two silent addresses take about 6
    // seconds. If none connects, the error of the last one is reported.
    for (const net::Address& address : found) {
        error = Connect(address);
        if (error == 0)
            break;
    }

    switch (error) {
    case 0:
        return PrinterResult::Ok;
    case ECONNREFUSED:
        return Fail(PrinterResult::ConnectionRefused, Name() + QStringLiteral(" refused the connection"));
    case ETIMEDOUT:
        return Fail(
            PrinterResult::ConnectTimeout,
            QStringLiteral("%1 did not answer within %2 ms").arg(Name()).arg(timings_.connectTimeoutMs));
    case ENETUNREACH:
    case EHOSTUNREACH:
        return Fail(PrinterResult::NetworkUnreachable, Describe(QStringLiteral("unreachable"), error));
    default:
        return Fail(PrinterResult::OpenFailed, Describe(QStringLiteral("cannot connect"), error));
    }
}

ssize_t TcpTransport::WriteBytes(const char* data, size_t size)
{
    return net::Send(fd_, data, size);
}

ssize_t TcpTransport::ReadBytes(char* buffer, size_t size)
{
    return net::Receive(fd_, buffer, size);
}

void TcpTransport::CloseDescriptor()
{
    net::Close(fd_);
}

} // namespace ppu
