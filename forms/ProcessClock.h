#pragma once

#include <QtGlobal>

namespace ppu {

// What the start-up report reads from the system about this process. Each platform
// answers in its own file (ProcessClock_posix.cpp, ProcessClock_windows.cpp).

// Milliseconds since the system started the process; -1 when it cannot be read.
double MsSinceProcessStart();

// The wall clock in nanoseconds since 1970.
qint64 EpochNanoseconds();

} // namespace ppu
