#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ppu {

// The permission bits say it all (access(2), as the user running the program).
bool MayWrite(const QString& path)
{
    return QFileInfo(path).isWritable();
}

QString ProgramFileName(const QString& base)
{
    return base;
}

bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool FlushToDisk(QFile& file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

// rename(2) replaces the target atomically.
QString PutFileInPlace(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace ppu
