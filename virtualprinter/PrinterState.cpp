#include "PrinterState.h"

namespace vprinter {

QJsonObject Counters::ToJson() const
{
    return QJsonObject{{"connections", connections},
                       {"bytesReceived", bytesReceived},
                       {"bytesSent", bytesSent},
                       {"blockReads", blockReads},
                       {"blockWrites", blockWrites},
                       {"blockWritesRejected", blockWritesRejected},
                       {"configPages", configPages},
                       {"lengthQueries", lengthQueries},
                       {"firmwareRequests", firmwareRequests},
                       {"codePageChanges", codePageChanges},
                       {"fontDownloads", fontDownloads},
                       {"fontPackets", fontPackets},
                       {"fontPacketsRejected", fontPacketsRejected},
                       {"imagesDefined", imagesDefined},
                       {"imagesPrinted", imagesPrinted},
                       {"labelsPrinted", labelsPrinted},
                       {"filesStored", filesStored},
                       {"filesDeleted", filesDeleted},
                       {"programsRun", programsRun}};
}

int PrinterState::UsedBytes(bool flash) const
{
    int used = 0;
    for (const StoredFile& file : files) {
        if (file.flash == flash)
            used += static_cast<int>(file.data.size());
    }
    return used;
}

int PrinterState::FreeBytes(bool flash) const
{
    return (flash ? FlashCapacity : DramCapacity) - UsedBytes(flash);
}

const StoredFile* PrinterState::File(const QString& name, bool flash) const
{
    for (const StoredFile& file : files) {
        if (file.flash == flash && file.name.compare(name, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

} // namespace vprinter
