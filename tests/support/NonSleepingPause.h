#pragma once

#include "Services.h"

#include <QList>

namespace ppu::test {

// Records the waits a caller asks for and returns at once.
class NonSleepingPause final : public PauseService {
public:
    bool Sleep(int milliseconds) override
    {
        waits.append(milliseconds);
        return !Interrupted();
    }
    QList<int> waits;
};

} // namespace ppu::test
