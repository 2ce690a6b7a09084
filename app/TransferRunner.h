#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>

namespace ppu {

class PauseService;

// One step of a transfer (a font packet, a file piece, a progress tick) and where the
// transfer stands after it.
struct TransferStep {
    enum class State { Going, Finished, Failed };
    State state = State::Going;
    qint64 done = 0;  // units done so far (bytes, packets, ticks)
    qint64 total = 0; // units in all, 0 when not known

    static TransferStep Going(qint64 done, qint64 total) { return {State::Going, done, total}; }
    static TransferStep Finished(qint64 total) { return {State::Finished, total, total}; }
    static TransferStep Failed(qint64 done, qint64 total) { return {State::Failed, done, total}; }
};

// Runs a multi-step transfer one step at a time, so that a window stays alive between
// steps and the user can stop it: paced by a timer in the windows, or straight through
// with the injected pause between steps in the command-line tool. The step function does
// the work (and talks to the printer); the runner only paces, reports and stops.
class TransferRunner : public QObject {
    Q_OBJECT
public:
    using Step = std::function<TransferStep()>;
    enum class End { Finished, Failed, Cancelled };

    explicit TransferRunner(QObject* parent = nullptr);

    // Starts stepping on a timer of `intervalMs`; returns at once. The first step runs on
    // the first tick.
    void Start(Step step, int intervalMs);
    // Runs every step in the calling thread, pausing intervalMs between steps, until the
    // transfer ends or Cancel is called from a progress handler.
    End RunToEnd(Step step, int intervalMs, PauseService& pause);

    // Stops before the next step; `ended(Cancelled)` follows. Nothing when not running.
    void Cancel();
    bool Running() const { return running_; }

    // Runs one step now (the timer's tick; tests may tick by hand).
    void Tick();

    // The timer that paces Start, for tests that drive it.
    QTimer& Timer() { return timer_; }

signals:
    void progress(qint64 done, qint64 total);
    void ended(ppu::TransferRunner::End end);

private:
    void finish(End end);

    QTimer timer_;
    Step step_;
    bool running_ = false;
    bool inStep_ = false;
    bool cancelRequested_ = false;
    End lastEnd_ = End::Cancelled;
};

} // namespace ppu
