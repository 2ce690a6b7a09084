#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ppu::test {

// A stand-in printer on 127.0.0.1: listens on a free port and serves accepted
// connections one after another in its own thread.
//
// The thread may run on after the test body has ended (a failed assertion returns
// early, a fixture's peer is destroyed after the test's locals), so it must never
// read anything the test owns. Handlers are therefore plain functions without
// captures: everything they read or keep lives in the peer (the data handed to
// Serve, the bytes they keep), and the test reads what they kept through Kept(),
// which waits for the thread first. Every wait of the thread is bounded and ends at
// once when the peer is released; the peer releases and joins its thread before it
// goes away, so no test can hang on it.
class LoopbackPeer {
public:
    // One accepted connection, as a handler sees it.
    class Connection {
    public:
        int Socket() const { return fd_; }
        // The data the test handed to Serve (a copy the peer owns).
        const QByteArray& Given() const { return peer_.given_; }
        // Bytes the handlers keep across the served connections; the test reads them
        // with LoopbackPeer::Kept().
        QByteArray& Kept() { return peer_.kept_; }

        // Exactly count bytes, or false on time-out, end of connection or release.
        bool ReadExactly(QByteArray& out, int count, int timeoutMs = 5000)
        {
            out.clear();
            char buffer[65536];
            while (out.size() < count) {
                if (!peer_.WaitFor(fd_, POLLIN, timeoutMs))
                    return false;
                const ssize_t n = ::recv(fd_, buffer, std::min<size_t>(sizeof buffer, count - out.size()), 0);
                if (n <= 0)
                    return false;
                out.append(buffer, static_cast<int>(n));
            }
            return true;
        }
        // Everything until the other side closes (or nothing comes for timeoutMs, or
        // the peer is released).
        QByteArray ReadUntilClosed(int timeoutMs = 5000)
        {
            QByteArray out;
            char buffer[65536];
            while (peer_.WaitFor(fd_, POLLIN, timeoutMs)) {
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                out.append(buffer, static_cast<int>(n));
            }
            return out;
        }
        bool SendAll(const QByteArray& data, int timeoutMs = 5000)
        {
            qsizetype sent = 0;
            while (sent < data.size()) {
                if (!peer_.WaitFor(fd_, POLLOUT, timeoutMs))
                    return false;
                const ssize_t n =
                    ::send(fd_, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                    continue;
                if (n <= 0)
                    return false;
                sent += n;
            }
            return true;
        }
        // Takes and drops everything until the other side closes, counting the bytes
        // for LoopbackPeer::Drained() (a printer that keeps up with any stream).
        void Drain(int timeoutMs = 5000)
        {
            char buffer[256 * 1024];
            while (peer_.WaitFor(fd_, POLLIN, timeoutMs)) {
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                peer_.drained_ += n;
            }
        }
        // Keeps the connection open without taking data until the test releases the
        // peer (a printer that has stopped reading).
        void HoldUntilReleased(int timeoutMs = 20000) { peer_.WaitFor(-1, 0, timeoutMs); }

    private:
        friend class LoopbackPeer;
        Connection(LoopbackPeer& peer, int fd) : peer_(peer), fd_(fd) {}
        LoopbackPeer& peer_;
        int fd_;
    };

    // A captureless function: see the class comment.
    using Handler = void (*)(Connection&);

    // receiveBufferBytes > 0 makes the accepted sockets take little data before
    // the sender has to wait (for tests of a printer that stops reading).
    explicit LoopbackPeer(int receiveBufferBytes = 0)
    {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
        Release();
        ::close(listener_);
        ::close(wake_);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return port_; }
    QString PortString() const { return QStringLiteral("NET,127.0.0.1:%1").arg(port_); }

    // Serves the next `connections` connections, each with the handler, which finds
    // `given` in Connection::Given(). What the handlers of an earlier Serve kept is
    // dropped.
    void Serve(Handler handler, int connections = 1, const QByteArray& given = {})
    {
        Release();
        uint64_t pending = 0;
        while (::read(wake_, &pending, sizeof pending) > 0) {
        }
        given_ = given;
        kept_.clear();
        drained_ = 0;
        thread_ = std::thread([this, handler, connections] {
            for (int i = 0; i < connections; ++i) {
                if (!WaitFor(listener_, POLLIN, 10000))
                    return;
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    return;
                Connection connection(*this, fd);
                handler(connection);
                ::close(fd);
            }
        });
    }
    // Waits until the served connections have ended on their own.
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // Ends every wait of the handlers now (they see their connection end) and joins.
    void Release()
    {
        if (!thread_.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    // What the handlers kept, once the served connections have ended.
    QByteArray Kept()
    {
        Join();
        return kept_;
    }

    // The bytes Drain() has taken so far; may be read while the connections are served.
    qint64 Drained() const { return drained_; }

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

    // Waits for the events on fd (no fd: only for the release); false on time-out
    // and when the peer is released.
    bool WaitFor(int fd, short events, int timeoutMs) const
    {
        pollfd entries[2] = {{wake_, POLLIN, 0}, {fd, events, 0}};
        int ready;
        do {
            ready = ::poll(entries, fd >= 0 ? 2 : 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && entries[0].revents == 0;
    }

    int listener_ = -1;
    int wake_ = -1;
    int port_ = 0;
    QByteArray given_;
    QByteArray kept_;
    std::atomic<qint64> drained_{0};
    std::thread thread_;
};

} // namespace ppu::test
