#pragma once

#include "Services.h"

#include <QList>

namespace ppu::test {

// Records the waits a caller asks for and returns at once.
class NonSleepingPause final : public PauseService {
public:
    void Sleep(int milliseconds) override { waits.append(milliseconds); }
    QList<int> waits;
};

} // namespace ppu::test
