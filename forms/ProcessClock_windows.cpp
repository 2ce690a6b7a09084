#include "FirstFrame.h"
#include "ProcessClock.h"

#include <windows.h>

// After windows.h, whose types it uses.
#include <psapi.h>

namespace ppu {
namespace {

// A FILETIME counts 100 ns steps since 1601.
qint64 Steps(const FILETIME& time)
{
    return (static_cast<qint64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr qint64 StepsFrom1601To1970 = 116444736000000000LL;

} // namespace

// The creation time the system keeps for the process.
double MsSinceProcessStart()
{
    FILETIME created, exited, kernel, user, now;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    ::GetSystemTimePreciseAsFileTime(&now);
    return static_cast<double>(Steps(now) - Steps(created)) / 1e4;
}

qint64 EpochNanoseconds()
{
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    return (Steps(now) - StepsFrom1601To1970) * 100;
}

// The peak working set, Windows' resident memory.
qint64 PeakResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<qint64>(counters.PeakWorkingSetSize / 1024);
}

} // namespace ppu
