#pragma once

#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace ppu {

// Start-up measured from inside the program. With "--first-frame-and-quit" the program
// prints one line on standard output once its window has drawn its first frame, and quits:
//
//   first-frame ms=183.4 epoch-ns=1734370000123456789 peak-kib=41234
//
// ms: the time since the process started, as the kernel keeps it (in steps of its clock
// tick, usually 10 ms); epoch-ns: the wall clock at that frame, to subtract a launch time
// taken before the start (`date +%s%N`) to the nanosecond; peak-kib: the process's peak
// resident memory up to then.
constexpr const char* FirstFrameOption = "--first-frame-and-quit";

// The peak resident memory of this process so far in KiB (VmHWM); -1 when unknown.
qint64 PeakResidentKiB();

// Removes the option from the arguments; true when it was there.
bool TakeFirstFrameOption(QStringList& arguments);

// Prints the line after the window's first frame and quits the application.
void ReportFirstFrameAndQuit(QWidget* window);

} // namespace ppu
