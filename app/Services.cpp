#include "Services.h"

#include <QThread>

namespace ppu {

void ThreadPause::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace ppu
