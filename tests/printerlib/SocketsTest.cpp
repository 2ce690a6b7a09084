// The system's sockets as the network transport and the network scan use them, on each
// platform (Winsock under Wine on Windows), against a Qt peer on loopback.
#include "Sockets.h"
#include "PrinterResult.h"
#include "TcpTransport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace ppu {
namespace {

// A listening peer on 127.0.0.1 and a free port, and the first connection it takes.
struct Peer {
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
    Peer() { server.listen(QHostAddress::LocalHost, 0); }
    bool Accept()
    {
        if (!server.waitForNewConnection(5000))
            return false;
        client.reset(server.nextPendingConnection());
        return client != nullptr;
    }
};

// A port that was free a moment ago and has nothing listening now.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(Sockets, TransportSendsAndReadsAndSeesThePeerClose)
{
    Peer peer;
    ASSERT_TRUE(peer.server.isListening());
    TcpTransport tcp(QStringLiteral("127.0.0.1"), peer.server.serverPort(), TransportTimings{});
    ASSERT_EQ(tcp.Open(), PrinterResult::Ok) << qPrintable(tcp.Error());
    ASSERT_TRUE(peer.Accept());

    ASSERT_EQ(tcp.WriteAll(QByteArray("\x10\x04\x01", 3)), PrinterResult::Ok);
    QByteArray got;
    while (got.size() < 3 && peer.client->waitForReadyRead(5000))
        got += peer.client->readAll();
    EXPECT_EQ(got, QByteArray("\x10\x04\x01", 3));

    peer.client->write("\x12");
    ASSERT_TRUE(peer.client->waitForBytesWritten(5000));
    QByteArray answer;
    EXPECT_EQ(tcp.Read(answer, 1), PrinterResult::Ok);
    EXPECT_EQ(answer, QByteArray("\x12"));

    peer.client->close();
    QByteArray after;
    QElapsedTimer clock;
    clock.start();
    int result = PrinterResult::Ok;
    while (result == PrinterResult::Ok && clock.elapsed() < 5000)
        result = tcp.Read(after, 1);
    EXPECT_EQ(result, PrinterResult::ConnectionClosed) << qPrintable(tcp.Error());
}

TEST(Sockets, OpenFailuresHaveTheirCodes)
{
    struct Case {
        QString host;
        quint16 port;
        int code;
    };
    for (const Case& c : {Case{QStringLiteral("127.0.0.1"), ClosedPort(), PrinterResult::ConnectionRefused},
                          Case{QStringLiteral("no-such-host.invalid"), 9100, PrinterResult::HostNotFound}}) {
        TcpTransport tcp(c.host, c.port, TransportTimings{});
        EXPECT_EQ(tcp.Open(), c.code) << qPrintable(c.host) << ": " << qPrintable(tcp.Error());
        EXPECT_FALSE(tcp.IsOpen());
        EXPECT_TRUE(tcp.Error().startsWith(c.host)) << qPrintable(tcp.Error());
    }
}

// A wait on the wake pair's read end ends when another thread wakes it, well before its
// own time limit; without a wake it runs out.
TEST(Sockets, WakePairEndsAWaitFromAnotherThread)
{
    int ends[2] = {-1, -1};
    ASSERT_TRUE(net::OpenWakePair(ends));
    net::Watch idle{ends[0], net::Readable, 0};
    EXPECT_EQ(net::Poll(&idle, 1, 50), 0);

    std::thread waker([&] { net::Wake(ends[1]); });
    net::Watch watch{ends[0], net::Readable, 0};
    QElapsedTimer clock;
    clock.start();
    const int ready = net::Poll(&watch, 1, 20000);
    waker.join();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(watch.revents & net::Readable);
    EXPECT_LT(clock.elapsed(), 20000);
    net::Close(ends[0]);
    net::Close(ends[1]);
}

// A connection to a closed port, started without blocking, is reported by the wait and
// gives its reason, as the network scan reads it.
TEST(Sockets, RefusedConnectionIsSeenByTheWait)
{
    const net::Address to = net::Ipv4(0x7f000001, ClosedPort());
    const int socket = net::OpenStream(to.family);
    ASSERT_GE(socket, 0);
    const int started = net::Connect(socket, to);
    if (started != 0) {
        ASSERT_EQ(errno, EINPROGRESS);
        net::Watch watch{socket, net::Writable, 0};
        ASSERT_EQ(net::Poll(&watch, 1, 5000), 1);
        EXPECT_NE(watch.revents, 0);
    }
    EXPECT_EQ(net::PendingError(socket), ECONNREFUSED);
    net::Close(socket);
}

} // namespace
} // namespace ppu
