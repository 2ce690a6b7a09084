#include "PrinterServer.h"

#include <algorithm>

#include <sys/socket.h>

namespace vprinter {
namespace {
// The receive buffers of a printer that stopped reading.
constexpr int StoppedReceiveBuffer = 4096;
} // namespace

PrinterServer::PrinterServer(VirtualPrinter& printer, QObject* parent) : QObject(parent), printer_(printer)
{
    connect(&server_, &QTcpServer::newConnection, this, &PrinterServer::accept);
}

bool PrinterServer::Listen(const QHostAddress& address, quint16 port, QString& error)
{
    if (printer_.Faults().refuseConnections) {
        // A port closed again after listening could go to the next program asking for a
        // free one, which would then answer in the refusing printer's place.
        if (!refusing_.bind(address, port, QAbstractSocket::DontShareAddress)) {
            error = QStringLiteral("cannot bind %1:%2: %3")
                        .arg(address.toString())
                        .arg(port)
                        .arg(refusing_.errorString());
            return false;
        }
        address_ = refusing_.localAddress();
        port_ = refusing_.localPort();
        return true;
    }
    if (!server_.listen(address, port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(address.toString())
                    .arg(port)
                    .arg(server_.errorString());
        return false;
    }
    address_ = server_.serverAddress();
    port_ = server_.serverPort();
    // A printer that stops reading holds little in the network, so that a client's
    // writes stall after a few kilobytes rather than megabytes. Connections take the
    // receive buffer of the listening socket.
    if (printer_.Faults().stopReadingAfterBytes >= 0 && server_.isListening()) {
        const int small = StoppedReceiveBuffer;
        ::setsockopt(static_cast<int>(server_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small,
                     sizeof small);
    }
    return true;
}

namespace {

// What the printer takes from the network at a time: a client sending faster than
// it prints waits in the network, as with a printer's receive buffer.
constexpr qint64 ReadChunk = 256 * 1024;

void drop(QTcpSocket* socket, Connection* connection)
{
    connection->End();
    socket->abort();
    socket->deleteLater();
}

} // namespace

void PrinterServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(ReadChunk);
        auto* connection = new Connection(
            printer_,
            [socket](const QByteArray& bytes) {
                socket->write(bytes);
                return socket->bytesToWrite();
            },
            socket);
        connect(connection, &Connection::Changed, this, &PrinterServer::Changed);
        connect(connection, &Connection::MustClose, socket,
                [socket, connection] { drop(socket, connection); });
        if (printer_.Faults().stopReadingAfterBytes >= 0)
            socket->setReadBufferSize(StoppedReceiveBuffer);
        connect(socket, &QTcpSocket::readyRead, connection, [socket, connection] {
            const qint64 room = std::min(ReadChunk, connection->Room());
            if (room <= 0) // stopped reading: what comes stays in the network
                return;
            if (!connection->Receive(socket->read(room)))
                drop(socket, connection);
            else if (socket->bytesAvailable() > 0 && connection->Room() > 0) // the rest next turn
                QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
        });
        connect(socket, &QTcpSocket::disconnected, connection, [socket, connection] {
            connection->End();
            socket->deleteLater();
        });
        emit Changed();
        if (printer_.Faults().closeAfterBytes == 0) {
            drop(socket, connection);
            continue;
        }
        // Bytes may have arrived with the connection itself.
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}

void PrinterServer::StateChanged()
{
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
        if (auto* connection = socket->findChild<Connection*>())
            connection->StateChanged();
    }
}

void PrinterServer::CloseAll()
{
    server_.close();
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
        if (auto* connection = socket->findChild<Connection*>())
            connection->End();
        socket->abort();
    }
}

} // namespace vprinter
