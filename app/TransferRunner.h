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
    // The step itself waited for the printer at least as long as the pace asks (a font
    // packet waits for its acknowledgement), so the next step follows at once.
    bool paced = false;

    static TransferStep Going(qint64 done, qint64 total) { return {State::Going, done, total}; }
    static TransferStep GoingAfterWait(qint64 done, qint64 total)
    {
        return {State::Going, done, total, true};
    }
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

    // How the timer spaces the steps of Start.
    enum class Pace {
        AfterStep, // intervalMs from the end of one step to the start of the next
        Period,    // a step every intervalMs, however long each took (at once when late)
    };

    explicit TransferRunner(QObject* parent = nullptr);

    // Starts stepping on a timer: the first step runs intervalMs later, each further one
    // as the pace says (at once after a paced step); returns at once. The timer does not
    // run while a step does, so a step that waits in a local event loop is never
    // overtaken by the next. The steps' waits go through pause, when given: a Cancel
    // during a step ends the wait it is in (see PauseService::Interrupt), and a step
    // whose waits were stopped ends the transfer Cancelled.
    void Start(Step step, int intervalMs, PauseService* pause = nullptr, Pace pace = Pace::AfterStep);
    // Runs every step in the calling thread, pausing intervalMs between steps (not after
    // a paced step), until the transfer ends or Cancel is called from a progress handler.
    End RunToEnd(Step step, int intervalMs, PauseService& pause);

    // Stops before the next step; `ended(Cancelled)` follows. Nothing when not running.
    // Called while a step runs (from a local event loop inside it), the step's waits end
    // at once, and the transfer ends Cancelled, whatever the step answered.
    void Cancel();
    bool Running() const { return running_; }
    // True while a step runs.
    bool InStep() const { return inStep_; }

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
    int intervalMs_ = 0;
    Pace pace_ = Pace::AfterStep;
    PauseService* pause_ = nullptr;
    bool timed_ = false; // paced by the timer (Start), not straight through (RunToEnd)
    bool running_ = false;
    bool inStep_ = false;
    bool cancelRequested_ = false;
    bool paced_ = false; // the last step waited in itself
    End lastEnd_ = End::Cancelled;
};

} // namespace ppu
