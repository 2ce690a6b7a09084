#include "FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace ppu {
namespace {

qint64 nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since the kernel started the process (its start time counts in clock
// ticks since boot); -1 when it cannot be read.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the program name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int StartTimeField = 22 - 3; // field 22 of the line, counted from field 3
    if (fields.size() <= StartTimeField)
        return -1;
    const double startSeconds = fields[StartTimeField].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (nanoseconds(CLOCK_BOOTTIME) / 1e9 - startSeconds) * 1000.0;
}

// The window's first paint event is followed by the flush of what was drawn; a call
// queued from it runs once that frame is complete.
class FirstFrameWatch final : public QObject {
public:
    explicit FirstFrameWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        const qint64 epoch = nanoseconds(CLOCK_REALTIME);
        const double ms = msSinceProcessStart();
        std::printf("first-frame ms=%.1f epoch-ns=%lld peak-kib=%lld\n", ms, static_cast<long long>(epoch),
                    static_cast<long long>(PeakResidentKiB()));
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool seen_ = false;
};

} // namespace

qint64 PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool TakeFirstFrameOption(QStringList& arguments)
{
    return arguments.removeAll(QLatin1String(FirstFrameOption)) > 0;
}

void ReportFirstFrameAndQuit(QWidget* window)
{
    new FirstFrameWatch(window);
}

} // namespace ppu
