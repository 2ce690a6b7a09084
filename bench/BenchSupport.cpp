/*
 * Provides what benchmarks share: statistics, timing, waits that keep the Qt event loop turning,
 * generated test data, a probe for event loop delays and the start of a child program. The waits
 * and the probe depend on timers of the calling thread, so they need a Qt application and a
 * running loop. The probe is started, left to collect while the loop is under load, stopped, and
 * then asked for its numbers.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace ppu::bench {

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 4, 10 gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimeMs(const std::function<void()>& call)
{
    QElapsedTimer clock;
    clock.start();
    call();
    // Nanoseconds divided as a double keep the fraction: 1,500,000 ns gives 1.5 ms.
    return clock.nsecsElapsed() / 1e6;
}

bool CountingPause::Sleep(int milliseconds)
{
    // Only a pause of exactly shortenFrom is replaced, and AskedMs then counts the shortened
    // length.
    if (milliseconds == shortenFrom)
        milliseconds = shortenTo;
    AskedMs += milliseconds;
    if (milliseconds <= 0)
        return !Interrupted();
    // A local loop lets timers and other events be served during the wait, while user input is
    // held back.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !Interrupted();
}

TransferRunner::End RunOnTimer(TransferRunner& runner, TransferRunner::Step step, int intervalMs)
{
    QEventLoop loop;
    TransferRunner::End end = TransferRunner::End::Cancelled;
    // Connected before Start, so the end cannot be missed. The handler refers to local variables,
    // which is why it is disconnected before returning.
    const QMetaObject::Connection connection =
        QObject::connect(&runner, &TransferRunner::ended, &loop, [&](TransferRunner::End e) {
            end = e;
            loop.quit();
        });
    runner.Start(std::move(step), intervalMs);
    loop.exec();
    QObject::disconnect(connection);
    return end;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, qint64 size, const QByteArray& head)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // An empty path tells the caller that the file could not be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(head.left(size));
    QByteArray block(1 << 20, '\x41');
    // The head counts towards the size. For 3 MiB and a head of 100 bytes, two full blocks of 1
    // MiB follow and then one of 1,048,476 bytes.
    qint64 left = size - std::min<qint64>(size, head.size());
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        file.write(block.constData(), n);
        left -= n;
    }
    return path;
}

QImage PhotoLikePicture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // One draw per pixel, row by row, so the same size and seed repeat the same grain.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The brightness falls from 200 in the top row towards 80 at the bottom; the hills
            // swing it by up to 60 and the sun adds at most 90 around its centre.
            const double sky = 200.0 - 120.0 * y / height;
            const double hill = 60.0 * std::sin(x / 57.0) * std::cos(y / 83.0);
            const double dx = x - width * 0.6, dy = y - height * 0.35;
            const double sun = 90.0 * std::exp(-(dx * dx + dy * dy) / 9000.0);
            // bounded(24) gives 0 to 23, so the grain runs from -12 to 11.
            const int grain = static_cast<int>(random.bounded(24)) - 12;
            const int v = std::clamp(static_cast<int>(sky + hill + sun) + grain, 0, 255);
            line[x] = qRgb(std::clamp(v + 20, 0, 255), v, std::clamp(v - 25, 0, 255));
        }
    }
    return image;
}

LatencyProbe::~LatencyProbe()
{
    // Deleting the context object drops the pending timer call, which would otherwise use this
    // probe after its end.
    delete relay_;
}

void LatencyProbe::Start()
{
    lateness_.clear();
    running_ = true;
    clock_.start();
    // A restart without Stop must not leave the earlier chain of timer calls running beside the
    // new one.
    delete relay_;
    relay_ = new QObject;
    armedAt_ = clock_.nsecsElapsed();
    QTimer::singleShot(periodMs_, Qt::PreciseTimer, relay_, [this] { arm(); });
}

void LatencyProbe::arm()
{
    if (!running_)
        return;
    const qint64 now = clock_.nsecsElapsed();
    // Lateness is the time beyond the period: with a period of 5 ms, a call 12 ms after arming
    // counts as 7. An early call counts as 0.
    lateness_.push_back(std::max(0.0, (now - armedAt_) / 1e6 - periodMs_));
    armedAt_ = now;
    QTimer::singleShot(periodMs_, Qt::PreciseTimer, relay_, [this] { arm(); });
}

// The collected values stay readable until the next Start clears them.
void LatencyProbe::Stop()
{
    running_ = false;
    delete relay_;
    relay_ = nullptr;
}

double LatencyProbe::WorstMs() const
{
    return lateness_.empty() ? 0 : *std::max_element(lateness_.begin(), lateness_.end());
}

double LatencyProbe::PercentileMs(int percent) const
{
    if (lateness_.empty())
        return 0;
    std::vector<double> sorted = lateness_;
    std::sort(sorted.begin(), sorted.end());
    // 200 values at 95 percent give index 190; at 100 percent the index would be 200 and is capped
    // at 199.
    const size_t at = std::min(sorted.size() - 1, sorted.size() * static_cast<size_t>(percent) / 100);
    return sorted[at];
}

double LatencyProbe::MedianMs() const
{
    return Median(lateness_);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // wakes the loop to look again
    tick.start(1);
    while (!done()) {
        // Asks once more at the deadline, so a condition fulfilled at the last moment still
        // counts.
        if (clock.elapsed() >= timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The command must not be empty, and its first word is used as a path, without a search through
// PATH. On success the caller takes over the process id and the read end of the pipe.
SpawnedProgram SpawnWithOutputPipe(const QList<QByteArray>& command, const QByteArray& errorPath,
                                   qint64 (*clockNs)())
{
    SpawnedProgram spawned;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made as descriptor 1 does not
    // inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        spawned.error = QStringLiteral("no pipe");
        return spawned;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv needs writable pointers, so they point into this copy, which must stay unchanged until
    // the spawn.
    QList<QByteArray> words = command;
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Taken before the spawn, so the cost of starting the process is part of the measured time.
    spawned.startedNs = clockNs();
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Done on success and failure alike. The parent's write end has to be closed, or a reader of
    // the pipe would never see its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so the message is made from result and not from
    // errno.
    if (result != 0) {
        ::close(out[0]);
        spawned.error =
            QStringLiteral("cannot start %1: %2")
                .arg(QString::fromLocal8Bit(command.front()), QString::fromLocal8Bit(strerror(result)));
        return spawned;
    }
    spawned.pid = pid;
    spawned.output = out[0];
    return spawned;
}

} // namespace ppu::bench
