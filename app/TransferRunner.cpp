#include "TransferRunner.h"

#include "Services.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ppu {

TransferRunner::TransferRunner(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TransferRunner::Tick);
}

void TransferRunner::Start(Step step, int intervalMs, PauseService* pause, Pace pace)
{
    step_ = std::move(step);
    intervalMs_ = intervalMs;
    pace_ = pace;
    pause_ = pause;
    if (pause_ != nullptr)
        pause_->Rearm();
    timed_ = true;
    running_ = true;
    cancelRequested_ = false;
    timer_.start(intervalMs);
}

TransferRunner::End TransferRunner::RunToEnd(Step step, int intervalMs, PauseService& pause)
{
    step_ = std::move(step);
    intervalMs_ = intervalMs;
    pace_ = Pace::AfterStep;
    pause_ = &pause;
    pause.Rearm();
    timed_ = false;
    timer_.stop();
    running_ = true;
    cancelRequested_ = false;
    paced_ = true; // nothing to wait for before the first step
    while (running_) {
        if (!paced_ && intervalMs > 0)
            pause.Sleep(intervalMs);
        if (cancelRequested_) {
            finish(End::Cancelled);
            break;
        }
        Tick();
    }
    return lastEnd_;
}

void TransferRunner::Cancel()
{
    if (!running_)
        return;
    if (inStep_) {
        // The step in progress ends as soon as it waits; the transfer stops before the
        // next one.
        cancelRequested_ = true;
        if (pause_ != nullptr)
            pause_->Interrupt();
        return;
    }
    finish(End::Cancelled);
}

void TransferRunner::Tick()
{
    if (!running_ || inStep_)
        return;
    if (cancelRequested_) {
        finish(End::Cancelled);
        return;
    }
    timer_.stop(); // a tick by hand replaces the one pending
    QElapsedTimer stepTime;
    stepTime.start();
    inStep_ = true;
    const TransferStep result = step_();
    inStep_ = false;
    if (!running_)
        return;
    // Stopped in one of the step's waits (Escape, a window's close): as good as Cancel.
    if (pause_ != nullptr && pause_->Interrupted())
        cancelRequested_ = true;
    paced_ = result.paced;
    emit progress(result.done, result.total);
    if (!running_) // a progress handler cancelled
        return;
    if (result.state == TransferStep::State::Finished) {
        finish(End::Finished);
        return;
    }
    // Stopped during the step: whatever went wrong after the stop is its consequence.
    if (cancelRequested_) {
        finish(End::Cancelled);
        return;
    }
    if (result.state == TransferStep::State::Failed) {
        finish(End::Failed);
        return;
    }
    if (!timed_)
        return;
    if (paced_)
        timer_.start(0);
    else if (pace_ == Pace::Period)
        timer_.start(static_cast<int>(std::max<qint64>(0, intervalMs_ - stepTime.elapsed())));
    else
        timer_.start(intervalMs_);
}

void TransferRunner::finish(End end)
{
    timer_.stop();
    running_ = false;
    cancelRequested_ = false;
    lastEnd_ = end;
    emit ended(end);
}

} // namespace ppu
