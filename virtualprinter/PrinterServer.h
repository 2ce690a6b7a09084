#pragma once

#include "Connection.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace vprinter {

// The printer's network port: raw TCP, one protocol session per connection.
class PrinterServer : public QObject {
    Q_OBJECT
public:
    explicit PrinterServer(VirtualPrinter& printer, QObject* parent = nullptr);

    // Starts listening; port 0 picks a free port. With the refuse fault the port is
    // held but never listened on, so that every connection attempt is refused and no
    // other program takes the port while the printer runs.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    QHostAddress Address() const { return address_; }
    quint16 Port() const { return port_; }
    // Ends every connection (their sessions finish what they printed).
    void CloseAll();
    // The printer's state changed: every connection that asked for it gets the status.
    void StateChanged();

signals:
    void Changed();

private:
    void accept();

    VirtualPrinter& printer_;
    QTcpServer server_;
    QTcpSocket refusing_; // bound, never listening: the refuse fault's port
    QHostAddress address_;
    quint16 port_ = 0;
};

} // namespace vprinter
