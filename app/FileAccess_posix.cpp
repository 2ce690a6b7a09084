/*
 * Wraps POSIX calls and QFileInfo in functions that share no state. The ini cache compares stamps
 * from StampOf to decide whether to read a file again.
 */
#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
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

FileStamp StampOf(const QString& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a plain file counts as one. On failure the default
    // stamp (no file, size -1) goes back.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileStamp stamp;
    stamp.isFile = S_ISREG(st.st_mode);
    stamp.size = st.st_size;
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005.
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool FlushToDisk(QFile& file)
{
    // Qt's buffer must reach the system first, since fsync covers only what the system already
    // holds.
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
