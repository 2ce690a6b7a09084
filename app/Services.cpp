/*
 * Checks for a stop on both sides of one unbroken sleep, skipped for zero or less.
 */
#include "Services.h"

#include <QThread>

namespace ppu {

bool ThreadPause::Sleep(int milliseconds)
{
    if (Interrupted())
        return false;
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    return !Interrupted();
}

} // namespace ppu
