#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>

namespace ppu::net {

// What the network transport and the network scan need from the system's sockets.
// Each platform answers in its own file (Sockets_posix.cpp, Sockets_windows.cpp).
// A socket is an int on both; a failed call returns -1 and leaves its reason in errno
// with the POSIX codes (ECONNREFUSED, EINPROGRESS...), so that the callers read one set.

// An address to connect to, as the system's resolver gives it.
struct Address {
    int family = 0;
    QByteArray bytes; // the system's socket address
};

// The addresses of host (a name or a numeric address) for a TCP port; empty with error
// set when it cannot be resolved.
QList<Address> Resolve(const QByteArray& host, int port, QString& error);
// An IPv4 address given as a number in host byte order.
Address Ipv4(quint32 address, int port);

// A stream socket that never blocks and is not passed to child programs; -1 on failure.
int OpenStream(int family);
// Sends without delay for short commands; a send buffer of bytes unless 0.
void Tune(int socket, int sendBufferBytes);
// 0 when connected, -1 with errno EINPROGRESS while the connection is being made.
int Connect(int socket, const Address& to);
// The outcome of a connection that was in progress: 0 or the errno code.
int PendingError(int socket);
// A closed peer gives an error (EPIPE, ECONNRESET), never a signal.
long Send(int socket, const char* data, std::size_t size);
long Receive(int socket, char* buffer, std::size_t size);
void Close(int socket);

// The sockets a wait watches, and what it waits for.
enum : short { Readable = 1, Writable = 2, HungUp = 4, Failed = 8 };
struct Watch {
    int socket = -1;
    short events = 0;
    short revents = 0;
};
// Waits until one of them is ready or timeoutMs ran out; the number ready, or -1.
int Poll(Watch* watches, std::size_t count, int timeoutMs);

// A pair whose read end becomes readable when Wake is called on the write end: it
// ends a wait from another thread. false when none could be made.
bool OpenWakePair(int ends[2]);
void Wake(int writeEnd);

// The system's words for an errno code of these calls.
QString ErrorText(int error);

} // namespace ppu::net
