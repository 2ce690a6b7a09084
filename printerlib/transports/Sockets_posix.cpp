/*
 * Offers TCP streams, waits and wake-ups straight from the system calls. A caller takes an address
 * from Resolve or Ipv4, opens a stream of its family and connects; as the socket does not block,
 * it then waits in Poll and asks PendingError how the attempt ended. No state is kept here: the
 * caller owns each descriptor until it calls Close.
 */
#include "Sockets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace ppu::net {

QList<Address> Resolve(const QByteArray& host, int port, QString& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved =
        ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        error = QString::fromLocal8Bit(gai_strerror(resolved));
        return {};
    }
    QList<Address> addresses;
    // The address bytes are copied because freeaddrinfo releases the whole list below.
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        addresses.append({a->ai_family, QByteArray(reinterpret_cast<const char*>(a->ai_addr),
                                                   static_cast<qsizetype>(a->ai_addrlen))});
    ::freeaddrinfo(found);
    return addresses;
}

Address Ipv4(quint32 address, int port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<quint16>(port));
    // The address goes out in network byte order: 0x7F000001 becomes the bytes 127, 0, 0, 1.
    to.sin_addr.s_addr = htonl(address);
    return {AF_INET, QByteArray(reinterpret_cast<const char*>(&to), sizeof to)};
}

int OpenStream(int family)
{
    // Setting both flags at creation leaves no moment in which another thread could start a
    // program that inherits the socket.
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void Tune(int socket, int sendBufferBytes)
{
    if (sendBufferBytes > 0)
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int Connect(int socket, const Address& to)
{
    return ::connect(socket, reinterpret_cast<const sockaddr*>(to.bytes.constData()),
                     static_cast<socklen_t>(to.bytes.size()));
}

int PendingError(int socket)
{
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so an outcome can be fetched only once.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

long Send(int socket, const char* data, std::size_t size)
{
    return ::send(socket, data, size, MSG_NOSIGNAL);
}

long Receive(int socket, char* buffer, std::size_t size)
{
    return ::recv(socket, buffer, size, 0);
}

void Close(int socket)
{
    ::close(socket);
}

int Poll(Watch* watches, std::size_t count, int timeoutMs)
{
    std::vector<pollfd> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const short wanted = watches[i].events;
        // Hang-ups and errors are not asked for, since poll reports them regardless.
        entries[i] = {
            watches[i].socket,
            static_cast<short>(((wanted & Readable) ? POLLIN : 0) | ((wanted & Writable) ? POLLOUT : 0)), 0};
    }
    const int ready = ::poll(entries.data(), entries.size(), timeoutMs);
    for (std::size_t i = 0; i < count; ++i) {
        const short got = entries[i].revents;
        watches[i].revents =
            static_cast<short>(((got & POLLIN) ? Readable : 0) | ((got & POLLOUT) ? Writable : 0) |
                               ((got & POLLHUP) ? HungUp : 0) | ((got & (POLLERR | POLLNVAL)) ? Failed : 0));
    }
    return ready;
}

bool OpenWakePair(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}

void Wake(int writeEnd)
{
    const char byte = 1;
    // A full pipe refuses the byte, but its read end is then readable already, so the wake-up is
    // not lost.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace ppu::net
