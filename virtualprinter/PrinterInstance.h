#pragma once

#include "CommandLine.h"
#include "PrinterServer.h"
#include "PtyEndpoint.h"
#include "VirtualPrinter.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vprinter {

class RenderWorker;

// One emulated printer of the program with its ports, its state file and the
// pictures of its latest jobs.
class PrinterInstance : public QObject {
    Q_OBJECT
public:
    // say prints one line of the program's start-up report.
    PrinterInstance(int number, const ServerOptions& options, RenderWorker& renderer,
                    std::function<void(const QString&)> say, QObject* parent = nullptr);
    ~PrinterInstance() override;

    // Restores the state file, opens the ports; false with a message when it cannot run.
    bool Start(QString& error);
    void Stop();

    int Number() const { return number_; }
    VirtualPrinter& Printer() { return printer_; }
    const VirtualPrinter& Printer() const { return printer_; }
    QString StatePath() const { return statePath_; }
    QString Address() const;
    QString PtyPath() const { return pty_.Path(); }
    // A kept job picture (PNG), empty when it is not (or no longer) kept.
    QByteArray Picture(int jobIndex) const { return pictures_.value(jobIndex); }
    // The job's picture will be kept but is not drawn yet.
    bool Drawing(int jobIndex) const;
    // Writes the state dump now; false when it could not be written.
    bool WriteState();
    // How long the last dump took, in milliseconds.
    qint64 LastWriteMs() const { return lastWriteMs_; }
    // Sets or clears a printer state (paper-out, cover-open, head-hot, buffer-full).
    bool SetState(const QString& name, bool on);
    // Called on the GUI thread with a picture the renderer finished and the file it
    // wrote it to (empty for none).
    void PictureDone(int jobIndex, const QByteArray& png, const QString& written);

signals:
    // Something changed; a job ended or a picture became ready.
    void Changed();
    void JobsChanged();

private:
    void changed();
    bool restoreState(QString& error);
    void continueJobNumbers();
    QString picturePath(const PrintJob& job) const;

    int number_;
    ServerOptions options_;
    VirtualPrinter printer_;
    PrinterServer server_;
    PtyEndpoint pty_;
    RenderWorker& renderer_;
    std::function<void(const QString&)> say_;
    QString statePath_;
    QTimer stateTimer_;
    qint64 lastWriteMs_ = 0;
    QMap<int, QByteArray> pictures_; // the newest keepPictures, by job index
};

} // namespace vprinter
