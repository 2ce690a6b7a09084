#pragma once

#include "ProtocolSession.h"
#include "ReplyQueue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace vprinter {

// One client on a port: feeds what it sends to a protocol session and writes the
// answers back when they are due. The port (socket or pty) supplies the writer.
class Connection : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;
    Connection(VirtualPrinter& printer, Writer writer, QObject* parent = nullptr);
    ~Connection() override;

    // Bytes from the client. False when the connection must now be closed (the
    // close-after fault); the bytes beyond the limit are not taken.
    bool Receive(QByteArray bytes);
    // The client is gone; answers not yet sent are dropped.
    void End();

signals:
    // The printer's state changed through this connection.
    void Changed();

private:
    void flush();

    VirtualPrinter& printer_;
    Writer writer_;
    std::unique_ptr<ProtocolSession> session_;
    ReplyQueue queue_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 received_ = 0;
    bool ended_ = false;
};

} // namespace vprinter
