#include "FileAccess.h"

#include <QFileInfo>

namespace ppu {

// The permission bits say it all (access(2), as the user running the program).
bool MayWrite(const QString& path)
{
    return QFileInfo(path).isWritable();
}

} // namespace ppu
