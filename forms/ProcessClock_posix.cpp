#include "FirstFrame.h"
#include "ProcessClock.h"

#include <QFile>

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

} // namespace

// The kernel's start time of the process counts in clock ticks since boot.
double MsSinceProcessStart()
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

qint64 EpochNanoseconds()
{
    return nanoseconds(CLOCK_REALTIME);
}

// The peak resident memory as the kernel keeps it (VmHWM).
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

} // namespace ppu
