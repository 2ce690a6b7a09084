#pragma once

#include "Services.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ppu::test {

// Records the programs a caller starts instead of starting them.
class RecordingProcessLauncher final : public ProcessLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        starts.append({program, arguments});
        return Result;
    }
    QList<Start> starts;
    bool Result = true;
};

} // namespace ppu::test
