#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ppu::test {

// A stand-in printer on 127.0.0.1: listens on a free port and serves accepted
// connections one after another in its own thread with a handler that gets the
// connected socket. Every wait is bounded, so a failing test cannot hang.
class LoopbackPeer {
public:
    // receiveBufferBytes > 0 makes the accepted sockets take little data before
    // the sender has to wait (for tests of a printer that stops reading).
    explicit LoopbackPeer(int receiveBufferBytes = 0)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBufferBytes > 0)
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
        sockaddr_in address = Loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPeer()
    {
        Join();
        ::close(listener_);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return port_; }
    QString PortString() const { return QStringLiteral("NET,127.0.0.1:%1").arg(port_); }

    // Serves the next `connections` connections, each with the handler.
    void Serve(std::function<void(int socket)> handler, int connections = 1)
    {
        Join();
        thread_ = std::thread([this, handler, connections] {
            for (int i = 0; i < connections; ++i) {
                pollfd entry{listener_, POLLIN, 0};
                if (::poll(&entry, 1, 10000) <= 0)
                    return;
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    return;
                handler(fd);
                ::close(fd);
            }
        });
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    static bool ReadExactly(int fd, QByteArray& out, int count, int timeoutMs = 5000)
    {
        out.clear();
        char buffer[65536];
        while (out.size() < count) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, timeoutMs) <= 0)
                return false;
            const ssize_t n = ::recv(fd, buffer, std::min<size_t>(sizeof buffer, count - out.size()), 0);
            if (n <= 0)
                return false;
            out.append(buffer, static_cast<int>(n));
        }
        return true;
    }
    // Everything until the other side closes (or nothing comes for timeoutMs).
    static QByteArray ReadUntilClosed(int fd, int timeoutMs = 5000)
    {
        QByteArray out;
        char buffer[65536];
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, timeoutMs) <= 0)
                return out;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return out;
            out.append(buffer, static_cast<int>(n));
        }
    }
    static bool SendAll(int fd, const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // A loopback port nothing listens on.
    static int UnusedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace ppu::test
