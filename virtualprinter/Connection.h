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
// answers back when they are due. The port (socket or pty) supplies the writer,
// which says how many bytes still wait to leave; a client that lets more answers
// pile up than a printer's buffer holds is dropped.
class Connection : public QObject {
    Q_OBJECT
public:
    // Writes bytes; the bytes the port still holds for the client afterwards.
    using Writer = std::function<qint64(const QByteArray&)>;
    Connection(VirtualPrinter& printer, Writer writer, QObject* parent = nullptr);
    ~Connection() override;

    // Bytes from the client. False when the connection must now be closed (the
    // close-after fault, or answers the client does not read); the bytes beyond the
    // limit are not taken.
    bool Receive(QByteArray bytes);
    // How many more bytes the printer takes from the client before it stops reading
    // (the stop-reading fault); the rest stays in the network.
    qint64 Room() const;
    // The printer's state changed: the automatic status, for clients that asked.
    void StateChanged();
    // The client is gone; answers not yet sent are dropped.
    void End();

signals:
    // The printer's state changed through this connection.
    void Changed();
    // The connection must be closed (answers piled up while the client did not read).
    void MustClose();

private:
    bool flush();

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
