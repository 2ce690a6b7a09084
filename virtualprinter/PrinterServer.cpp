#include "PrinterServer.h"

namespace vprinter {

PrinterServer::PrinterServer(VirtualPrinter& printer, QObject* parent) : QObject(parent), printer_(printer)
{
    connect(&server_, &QTcpServer::newConnection, this, &PrinterServer::accept);
}

bool PrinterServer::Listen(const QHostAddress& address, quint16 port, QString& error)
{
    if (!server_.listen(address, port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(address.toString())
                    .arg(port)
                    .arg(server_.errorString());
        return false;
    }
    address_ = server_.serverAddress();
    port_ = server_.serverPort();
    if (printer_.Faults().refuseConnections)
        server_.close();
    return true;
}

void PrinterServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* connection = new Connection(
            printer_, [socket](const QByteArray& bytes) { socket->write(bytes); }, socket);
        connect(connection, &Connection::Changed, this, &PrinterServer::Changed);
        connect(socket, &QTcpSocket::readyRead, connection, [socket, connection] {
            if (!connection->Receive(socket->readAll())) {
                connection->End();
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QTcpSocket::disconnected, connection, [socket, connection] {
            connection->End();
            socket->deleteLater();
        });
        emit Changed();
        if (printer_.Faults().closeAfterBytes == 0) {
            connection->End();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Bytes may have arrived with the connection itself.
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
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
