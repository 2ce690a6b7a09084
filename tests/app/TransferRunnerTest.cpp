#include "TransferRunner.h"
#include "NonSleepingPause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

namespace ppu {
namespace {

// A transfer of `units` steps that fails at step `failAt` (0: never).
struct CountingTransfer {
    int units;
    int failAt = 0;
    int steps = 0;
    TransferStep operator()()
    {
        ++steps;
        if (steps == failAt)
            return TransferStep::Failed(steps, units);
        return steps == units ? TransferStep::Finished(units) : TransferStep::Going(steps, units);
    }
};

TEST(TransferRunner, RunsStraightThroughWithThePauseBetweenStepsAndReportsEachStep)
{
    const struct {
        int units, failAt;
        TransferRunner::End end;
        int steps;
    } cases[] = {
        {3, 0, TransferRunner::End::Finished, 3},
        {1, 0, TransferRunner::End::Finished, 1},
        {5, 2, TransferRunner::End::Failed, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        TransferRunner runner;
        test::NonSleepingPause pause;
        QList<qint64> progress;
        QList<TransferRunner::End> ends;
        QObject::connect(&runner, &TransferRunner::progress, [&](qint64 done, qint64) { progress << done; });
        QObject::connect(&runner, &TransferRunner::ended, [&](TransferRunner::End e) { ends << e; });
        CountingTransfer transfer{c.units, c.failAt};
        EXPECT_EQ(runner.RunToEnd(std::ref(transfer), 10, pause), c.end);
        EXPECT_EQ(transfer.steps, c.steps);
        EXPECT_EQ(pause.waits, QList<int>(c.steps - 1, 10)); // between steps, not before the first
        EXPECT_EQ(progress.size(), c.steps);
        EXPECT_EQ(ends, QList<TransferRunner::End>{c.end});
        EXPECT_FALSE(runner.Running());
    }
}

TEST(TransferRunner, ACancelFromAProgressHandlerStopsBeforeTheNextStep)
{
    TransferRunner runner;
    test::NonSleepingPause pause;
    CountingTransfer transfer{10};
    QObject::connect(&runner, &TransferRunner::progress, [&](qint64 done, qint64) {
        if (done == 4)
            runner.Cancel();
    });
    EXPECT_EQ(runner.RunToEnd(std::ref(transfer), 0, pause), TransferRunner::End::Cancelled);
    EXPECT_EQ(transfer.steps, 4);
}

TEST(TransferRunner, OnItsTimerItStepsOncePerTickAndStopsTheTimerWhenItEnds)
{
    TransferRunner runner;
    CountingTransfer transfer{3};
    bool ended = false;
    QObject::connect(&runner, &TransferRunner::ended, [&] { ended = true; });
    runner.Start(std::ref(transfer), 1);
    EXPECT_TRUE(runner.Timer().isActive());
    EXPECT_EQ(transfer.steps, 0) << "the first step waits for the first tick";
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ended);
    EXPECT_EQ(transfer.steps, 3);
    EXPECT_FALSE(runner.Timer().isActive());

    // Cancelled between ticks: no further step, and the end is reported once.
    CountingTransfer second{100};
    int ends = 0;
    QObject::connect(&runner, &TransferRunner::ended, [&] { ++ends; });
    runner.Start(std::ref(second), 1000);
    runner.Tick();
    runner.Cancel();
    runner.Tick();
    runner.Cancel();
    EXPECT_EQ(second.steps, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(runner.Timer().isActive());
}

// A step that waited for the printer in itself (a font packet and its acknowledgement)
// is followed at once; the pace applies only after the other steps.
TEST(TransferRunner, APacedStepIsFollowedAtOnceOnTheTimerAndStraightThrough)
{
    int steps = 0;
    const auto alternate = [&] {
        ++steps;
        if (steps == 4)
            return TransferStep::Finished(4);
        return steps % 2 == 1 ? TransferStep::GoingAfterWait(steps, 4) : TransferStep::Going(steps, 4);
    };
    TransferRunner runner;
    test::NonSleepingPause pause;
    EXPECT_EQ(runner.RunToEnd(alternate, 10, pause), TransferRunner::End::Finished);
    EXPECT_EQ(pause.waits, QList<int>{10}) << "only after the second step, the one that did not wait";

    steps = 0;
    QList<int> intervalsDuringSteps;
    QList<bool> timerActiveDuringSteps;
    runner.Start(
        [&] {
            timerActiveDuringSteps << runner.Timer().isActive();
            return alternate();
        },
        500);
    EXPECT_EQ(runner.Timer().interval(), 500);
    QList<int> nextIntervals;
    for (int i = 0; i < 3; ++i) {
        runner.Tick();
        nextIntervals << runner.Timer().interval();
    }
    EXPECT_EQ(nextIntervals, (QList<int>{0, 500, 0}));
    EXPECT_EQ(timerActiveDuringSteps, (QList<bool>{false, false, false})) << "no tick can overtake a step";
    runner.Tick();
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(runner.Timer().isActive());
}

// Stopped from inside a step (a window closed while the step waits in a local event
// loop): the step completes, and the transfer ends cancelled even when the step failed.
TEST(TransferRunner, ACancelDuringAStepEndsCancelledUnlessTheStepFinishedTheTransfer)
{
    const struct {
        TransferStep result;
        TransferRunner::End end;
    } cases[] = {
        {TransferStep::Going(1, 3), TransferRunner::End::Cancelled},
        {TransferStep::Failed(1, 3), TransferRunner::End::Cancelled},
        {TransferStep::Finished(3), TransferRunner::End::Finished},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        TransferRunner runner;
        QList<TransferRunner::End> ends;
        QObject::connect(&runner, &TransferRunner::ended, [&](TransferRunner::End e) { ends << e; });
        runner.Start(
            [&] {
                EXPECT_TRUE(runner.InStep());
                runner.Cancel();
                EXPECT_TRUE(ends.isEmpty()) << "row " << row << ": the end waits for the step";
                return cases[row].result;
            },
            1000);
        runner.Tick();
        EXPECT_EQ(ends, QList<TransferRunner::End>{cases[row].end}) << "row " << row;
        EXPECT_FALSE(runner.Timer().isActive()) << "row " << row;
    }
}

// A Cancel while a step waits ends that wait and every later wait of the step, so the
// step winds down at once; a stop that reached only the pause (Escape in a window that
// waits) ends the transfer the same way. The next transfer waits in full again.
TEST(TransferRunner, AStopDuringAStepEndsItsWaitsAndTheTransfer)
{
    for (const bool throughCancel : {true, false}) {
        SCOPED_TRACE(throughCancel ? "Cancel" : "the pause interrupted");
        TransferRunner runner;
        test::NonSleepingPause pause;
        QList<bool> waited;
        QList<TransferRunner::End> ends;
        QObject::connect(&runner, &TransferRunner::ended, [&](TransferRunner::End e) { ends << e; });
        runner.Start(
            [&] {
                waited << pause.Sleep(100);
                if (throughCancel)
                    runner.Cancel();
                else
                    pause.Interrupt();
                waited << pause.Sleep(100) << pause.Sleep(100);
                return TransferStep::Going(1, 3);
            },
            10, &pause);
        runner.Tick();
        EXPECT_EQ(waited, (QList<bool>{true, false, false}));
        EXPECT_EQ(ends, QList<TransferRunner::End>{TransferRunner::End::Cancelled});

        waited.clear();
        runner.Start(
            [&] {
                waited << pause.Sleep(100);
                return TransferStep::Finished(1);
            },
            10, &pause);
        runner.Tick();
        EXPECT_EQ(waited, QList<bool>{true}) << "a new transfer is not stopped by the last one's stop";
    }
}

// The console's repeat: a send every interval, however long the send took, and at once
// when a send took longer than the interval.
TEST(TransferRunner, APeriodPaceKeepsTheIntervalFromStepStartToStepStart)
{
    TransferRunner runner;
    int stepMs = 0;
    runner.Start(
        [&] {
            QThread::msleep(static_cast<unsigned long>(stepMs)); // a slow send
            return TransferStep::Going(1, 0);
        },
        200, nullptr, TransferRunner::Pace::Period);
    for (const int ms : {60, 250}) {
        stepMs = ms;
        runner.Tick();
        EXPECT_LE(runner.Timer().interval(), std::max(0, 200 - ms)) << "after a step of " << ms << " ms";
        EXPECT_TRUE(runner.Timer().isActive());
    }
    runner.Cancel();
}

} // namespace
} // namespace ppu

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
