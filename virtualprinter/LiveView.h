#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace vprinter {

class PrinterInstance;

// The live view: a small web page listing every printer of the program with its
// jobs as pictures (newest first), its state and the last bytes it received. The
// page asks /api/printers once a second and redraws when a printer's jobs change.
//   GET  /                          the page
//   GET  /api/printers              every printer and its jobs, as JSON
//   GET  /picture/PRINTER/JOB       a kept job picture (PNG)
//   POST /api/state/PRINTER/NAME/ON sets (1) or clears (0) paper-out, cover-open, head-hot, buffer-full
// Any web site the user visits can send requests to it, so a state change is taken
// only with the token of the page (which other sites cannot read), from no other
// origin, and addressed to the printer's own host name; no request may carry more
// than a few kilobytes.
class LiveView : public QObject {
    Q_OBJECT
public:
    // What a request may hold: its head and its body.
    static constexpr qsizetype MaxHead = 16 * 1024;
    static constexpr qsizetype MaxBody = 1024;
    // The header that carries the page's token with a state change.
    static constexpr char TokenHeader[] = "x-live-view-token";

    explicit LiveView(QList<PrinterInstance*> printers, QObject* parent = nullptr);
    ~LiveView() override;

    // Starts serving; the port it serves on (port 0 picks one), 0 when it cannot.
    quint16 Listen(const QHostAddress& address, quint16 port);

    QJsonArray PrintersJson() const;
    QByteArray Page() const;

private:
    struct Request;
    struct Response;
    void accept();
    void readable(QTcpSocket* socket);
    Response answer(const Request& request) const;
    Response changeState(const Request& request, const QStringList& parts) const;
    bool hostAllowed(const QByteArray& host) const;

    QList<PrinterInstance*> printers_;
    QTcpServer server_;
    QByteArray token_;
};

} // namespace vprinter
