#include "TcpTransport.h"

#include "PrinterResult.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ppu {

TcpTransport::TcpTransport(const QString& host, int port, const TransportTimings& timings)
    : FdTransport(timings), host_(host), port_(port)
{
}

QString TcpTransport::Name() const
{
    const QString host =
        host_.contains(QLatin1Char(':')) ? QLatin1Char('[') + host_ + QLatin1Char(']') : host_;
    return host + QLatin1Char(':') + QString::number(port_);
}

int TcpTransport::Connect(const void* address, unsigned length, int family)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    if (timings_.sendBufferBytes > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &timings_.sendBufferBytes, sizeof timings_.sendBufferBytes);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // commands are short: no coalescing delay

    int error = 0;
    if (::connect(fd, static_cast<const sockaddr*>(address), length) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd entry{fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&entry, 1, timings_.connectTimeoutMs);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                error = ETIMEDOUT;
            } else {
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    fd_ = fd;
    return 0;
}

int TcpTransport::Open()
{
    if (fd_ >= 0)
        return Fail(PrinterResult::AlreadyOpen, Name() + QStringLiteral(" is already open"));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = host_.toUtf8();
    const QByteArray port = QByteArray::number(port_);
    const int resolved = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (resolved != 0)
        return Fail(PrinterResult::HostNotFound,
                    QStringLiteral("%1: address not found (%2)")
                        .arg(host_, QString::fromLocal8Bit(gai_strerror(resolved))));

    int error = EADDRNOTAVAIL;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        error = Connect(a->ai_addr, a->ai_addrlen, a->ai_family);
        if (error == 0)
            break;
    }
    ::freeaddrinfo(found);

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
    return ::send(fd_, data, size, MSG_NOSIGNAL);
}

} // namespace ppu
