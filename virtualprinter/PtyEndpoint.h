#pragma once

#include "Connection.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

namespace vprinter {

// A pseudo-terminal that behaves like the printer's serial port: a client opens
// the printed path (as it would /dev/ttyUSB0) and talks to the printer. The line is
// raw, so every byte passes unchanged. Closing the terminal ends the client's
// session; the next open starts a new one.
class PtyEndpoint : public QObject {
    Q_OBJECT
public:
    PtyEndpoint(VirtualPrinter& printer, QObject* parent = nullptr);
    ~PtyEndpoint() override;

    bool Open(QString& error);
    QString Path() const { return path_; }
    void Close();
    void StateChanged();

signals:
    void Changed();

private:
    void readable();
    qint64 write(const QByteArray& bytes);
    void writable();
    void endSession();

    VirtualPrinter& printer_;
    int master_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray pending_; // answers the client has not taken yet
    std::unique_ptr<Connection> connection_;
    // Without a client the terminal reports a hang-up at once and again and again, so
    // the printer stops listening to it until a client opens the terminal: it learns
    // of the open from the file system's notices on the terminal's path, and where
    // those cannot be had, looks again after a pause.
    int watch_ = -1;
    std::unique_ptr<QSocketNotifier> watchNotifier_;
    QTimer retry_;
    void opened();
};

} // namespace vprinter
