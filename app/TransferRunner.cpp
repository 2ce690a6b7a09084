#include "TransferRunner.h"

#include "Services.h"

namespace ppu {

TransferRunner::TransferRunner(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &TransferRunner::Tick);
}

void TransferRunner::Start(Step step, int intervalMs)
{
    step_ = std::move(step);
    running_ = true;
    cancelRequested_ = false;
    timer_.start(intervalMs);
}

TransferRunner::End TransferRunner::RunToEnd(Step step, int intervalMs, PauseService& pause)
{
    step_ = std::move(step);
    running_ = true;
    cancelRequested_ = false;
    bool first = true;
    while (running_) {
        if (!first && intervalMs > 0)
            pause.Sleep(intervalMs);
        first = false;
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
        // The step in progress completes; the transfer stops before the next one.
        cancelRequested_ = true;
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
    inStep_ = true;
    const TransferStep result = step_();
    inStep_ = false;
    if (!running_)
        return;
    emit progress(result.done, result.total);
    switch (result.state) {
    case TransferStep::State::Going:
        if (cancelRequested_)
            finish(End::Cancelled);
        return;
    case TransferStep::State::Finished:
        finish(End::Finished);
        return;
    case TransferStep::State::Failed:
        finish(End::Failed);
        return;
    }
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
