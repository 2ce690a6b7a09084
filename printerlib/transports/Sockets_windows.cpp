#include "Sockets.h"

// Winsock 2. Windows gives sockets as SOCKET handles; a handle's value fits in an int
// (Windows keeps handles within 32 bits so that 32- and 64-bit programs can share them),
// so the callers keep them as ints as on Linux.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace ppu::net {

namespace {

SOCKET Handle(int socket)
{
    return static_cast<SOCKET>(static_cast<unsigned int>(socket));
}

// Winsock needs starting once per process before its first call.
void Start()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Winsock's codes and the errno codes the callers test.
struct CodePair {
    int wsa;
    int posix;
};
constexpr CodePair Codes[] = {
    {WSAEWOULDBLOCK, EWOULDBLOCK},
    {WSAEINPROGRESS, EINPROGRESS},
    {WSAEALREADY, EINPROGRESS},
    {WSAEINTR, EINTR},
    {WSAECONNREFUSED, ECONNREFUSED},
    {WSAETIMEDOUT, ETIMEDOUT},
    {WSAENETUNREACH, ENETUNREACH},
    {WSAENETDOWN, ENETUNREACH},
    {WSAEHOSTUNREACH, EHOSTUNREACH},
    {WSAECONNRESET, ECONNRESET},
    {WSAECONNABORTED, ECONNRESET},
    {WSAENETRESET, ECONNRESET},
    {WSAESHUTDOWN, EPIPE},
    {WSAENOTCONN, ENOTCONN},
    {WSAEADDRNOTAVAIL, EADDRNOTAVAIL},
    {WSAEADDRINUSE, EADDRINUSE},
    {WSAEAFNOSUPPORT, EAFNOSUPPORT},
    {WSAEMFILE, EMFILE},
    {WSAENOBUFS, ENOBUFS},
    {WSAENOTSOCK, EBADF},
};

int ErrnoOf(int wsaError)
{
    for (const CodePair& pair : Codes) {
        if (pair.wsa == wsaError)
            return pair.posix;
    }
    return EIO;
}

int Failure()
{
    errno = ErrnoOf(::WSAGetLastError());
    return -1;
}

} // namespace

QList<Address> Resolve(const QByteArray& host, int port, QString& error)
{
    Start();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved =
        ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        error = qt_error_string(resolved);
        return {};
    }
    QList<Address> addresses;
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
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(address);
    return {AF_INET, QByteArray(reinterpret_cast<const char*>(&to), sizeof to)};
}

int OpenStream(int family)
{
    Start();
    // Not inheritable, so that a program the utility starts holds no printer connection.
    const SOCKET socket =
        ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return Failure();
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        errno = ErrnoOf(error);
        return -1;
    }
    return static_cast<int>(socket);
}

void Tune(int socket, int sendBufferBytes)
{
    if (sendBufferBytes > 0)
        ::setsockopt(Handle(socket), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBufferBytes),
                     sizeof sendBufferBytes);
    const BOOL one = TRUE;
    ::setsockopt(Handle(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

int Connect(int socket, const Address& to)
{
    if (::connect(Handle(socket), reinterpret_cast<const sockaddr*>(to.bytes.constData()),
                  static_cast<int>(to.bytes.size())) == 0)
        return 0;
    // A socket that does not block answers "would block" where Linux says "in progress".
    const int error = ::WSAGetLastError();
    errno = error == WSAEWOULDBLOCK ? EINPROGRESS : ErrnoOf(error);
    return -1;
}

int PendingError(int socket)
{
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(Handle(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return ErrnoOf(::WSAGetLastError());
    return error == 0 ? 0 : ErrnoOf(error);
}

long Send(int socket, const char* data, std::size_t size)
{
    // Windows sends no signal for a closed peer; a send is at most an int long.
    const int n = ::send(Handle(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    return n == SOCKET_ERROR ? Failure() : n;
}

long Receive(int socket, char* buffer, std::size_t size)
{
    const int n = ::recv(Handle(socket), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    return n == SOCKET_ERROR ? Failure() : n;
}

void Close(int socket)
{
    ::closesocket(Handle(socket));
}

int Poll(Watch* watches, std::size_t count, int timeoutMs)
{
    std::vector<WSAPOLLFD> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const short wanted = watches[i].events;
        entries[i].fd = Handle(watches[i].socket);
        entries[i].events = static_cast<short>(((wanted & Readable) ? POLLRDNORM : 0) |
                                               ((wanted & Writable) ? POLLWRNORM : 0));
        entries[i].revents = 0;
    }
    // WSAPoll reports a refused connection as an error on the socket, never as "ready
    // to write": it is told as both, as poll does on Linux.
    const int ready = ::WSAPoll(entries.data(), static_cast<ULONG>(count), timeoutMs);
    if (ready == SOCKET_ERROR)
        return Failure();
    for (std::size_t i = 0; i < count; ++i) {
        const short got = entries[i].revents;
        short events =
            static_cast<short>(((got & POLLRDNORM) ? Readable : 0) | ((got & POLLWRNORM) ? Writable : 0) |
                               ((got & POLLHUP) ? HungUp : 0) | ((got & (POLLERR | POLLNVAL)) ? Failed : 0));
        if ((got & (POLLERR | POLLHUP)) && (watches[i].events & Writable))
            events |= Writable;
        watches[i].revents = events;
    }
    return ready;
}

bool OpenWakePair(int ends[2])
{
    // Windows has no pipe that a socket wait can watch: a connected pair of loopback
    // sockets serves instead.
    Start();
    const SOCKET listener =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    SOCKET writer = INVALID_SOCKET, reader = INVALID_SOCKET;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        writer = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (writer != INVALID_SOCKET &&
            ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            reader = ::accept(listener, nullptr, nullptr);
    }
    ::closesocket(listener);
    if (reader == INVALID_SOCKET) {
        if (writer != INVALID_SOCKET)
            ::closesocket(writer);
        return false;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(reader, FIONBIO, &nonBlocking);
    ::ioctlsocket(writer, FIONBIO, &nonBlocking);
    ends[0] = static_cast<int>(reader);
    ends[1] = static_cast<int>(writer);
    return true;
}

void Wake(int writeEnd)
{
    const char byte = 1;
    ::send(Handle(writeEnd), &byte, 1, 0);
}

QString ErrorText(int error)
{
    // The system's own words, which Windows has for its Winsock codes.
    for (const CodePair& pair : Codes) {
        if (pair.posix == error)
            return qt_error_string(pair.wsa);
    }
    return qt_error_string(ERROR_GEN_FAILURE);
}

} // namespace ppu::net
