#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ppu {

// Windows keeps the right to write in the access list of the file or folder, which
// the read-only attribute Qt reports does not show: the program's folder under
// "Program Files" looks writable and still refuses a new file to a user who is not
// an administrator. So try: open the file for writing without changing it, or make
// (and drop) a file in the folder.
bool MayWrite(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral("write-probe-XXXXXX")));
        return probe.open();
    }
    if (!info.isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace ppu
