#pragma once

#include <QHostAddress>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <memory>

class QHttpServer;

namespace vprinter {

class PrinterInstance;

// The live view: a small web page listing every printer of the program with its
// jobs as pictures (newest first), its state and the last bytes it received. The
// page asks /api/printers once a second and redraws when a printer's jobs change.
//   GET  /                          the page
//   GET  /api/printers              every printer and its jobs, as JSON
//   GET  /picture/PRINTER/JOB       a kept job picture (PNG)
//   POST /api/state/PRINTER/NAME/ON sets (1) or clears (0) paper-out, cover-open, head-hot, buffer-full
class LiveView : public QObject {
    Q_OBJECT
public:
    explicit LiveView(QList<PrinterInstance*> printers, QObject* parent = nullptr);
    ~LiveView() override;

    // Starts serving; the port it serves on (port 0 picks one), 0 when it cannot.
    quint16 Listen(const QHostAddress& address, quint16 port);

    QJsonArray PrintersJson() const;
    static QByteArray Page();

private:
    QList<PrinterInstance*> printers_;
    std::unique_ptr<QHttpServer> server_;
};

} // namespace vprinter
