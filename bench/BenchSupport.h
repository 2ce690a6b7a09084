#pragma once

#include "ModelCatalogue.h"
#include "PortPrinterLibrary.h"
#include "PrinterLink.h"
#include "Services.h"
#include "TextStore.h"
#include "TransferRunner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <vector>

// What the figures share: medians, clocks, the program's pause with a record of what
// was asked of it, a printer link over our own libraries, transfers run on a window's
// timer, a probe of the event loop's latency and test files.
namespace ppu::bench {

double Median(std::vector<double> values);

// Milliseconds a call takes.
double TimeMs(const std::function<void()>& call);

// The running program's pause (a local event loop that keeps timers and sockets going)
// that adds up the waits it was asked for: the floor of an exchange made of fixed pauses.
// A wait of shortenFrom milliseconds lasts shortenTo instead (the printer's 14 s flash
// write after the first font packet, shortened to the virtual printer's own pause).
class CountingPause final : public PauseService {
public:
    bool Sleep(int milliseconds) override;
    double AskedMs = 0;
    int shortenFrom = -1;
    int shortenTo = 0;
};

// A printer link over our three libraries with the given pause, for figures without
// windows. The catalogue is empty: every model sends 2048-byte font packets unless the
// figure lists it in FontPacket1024B.
struct BenchLink {
    explicit BenchLink(PauseService& pause) : link(tspl, cpcl, esc, catalogue, pause) {}
    TransportTimings timings;
    PortPrinterLibrary tspl{LibraryKind::Tspl, timings}, cpcl{LibraryKind::Cpcl, timings},
        esc{LibraryKind::Esc, timings};
    TextStore texts;
    ModelCatalogue catalogue{texts};
    PrinterLink link;
};

// Runs a transfer on the runner's timer inside an event loop, as a window does.
TransferRunner::End RunOnTimer(TransferRunner& runner, TransferRunner::Step step, int intervalMs);

// Writes a file of size bytes: head, then filler bytes. Its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, qint64 size, const QByteArray& head = {});

// A picture with what a photograph gives the ditherer: smooth gradients, soft shapes
// and grain (the seed varies the grain).
QImage PhotoLikePicture(int width, int height, quint32 seed = 20240611);

// How late the event loop runs a timer while something else works in it: a chain of
// timers of periodMs whose lateness is recorded, from Start until Stop.
class LatencyProbe {
public:
    explicit LatencyProbe(int periodMs = 5) : periodMs_(periodMs) {}
    ~LatencyProbe();
    void Start();
    void Stop();
    double WorstMs() const;
    double MedianMs() const;
    double PercentileMs(int percent) const;
    int Samples() const { return static_cast<int>(lateness_.size()); }

private:
    void arm();
    int periodMs_;
    bool running_ = false;
    QElapsedTimer clock_;
    qint64 armedAt_ = 0;
    std::vector<double> lateness_;
    QObject* relay_ = nullptr; // the timers' context: dropping it stops the chain
};

// Waits in the event loop until done() holds or timeoutMs passed; done()'s last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// A program started by SpawnWithOutputPipe: its process, the reading end of its
// standard output, and the clock's reading just before it was started; or why it
// could not be started.
struct SpawnedProgram {
    int pid = 0;
    int output = -1;
    qint64 startedNs = 0;
    QString error;
};

// Starts command (the program, then its arguments) with posix_spawn, so that the
// launch costs the same whatever this process holds; standard output goes to a pipe,
// standard error to errorPath (truncated). clockNs is read just before the start.
SpawnedProgram SpawnWithOutputPipe(const QList<QByteArray>& command, const QByteArray& errorPath,
                                   qint64 (*clockNs)());

} // namespace ppu::bench
