#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <windows.h>

namespace ppu {

QString ProgramFileName(const QString& base)
{
    return base + QStringLiteral(".exe");
}

bool IsProgramFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

FileStamp StampOf(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return {};
    FileStamp stamp;
    stamp.isFile = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    stamp.size = (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = (qint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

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

// Qt keeps a file opened by name as a system handle of its own, which it does not hand
// out: the file's buffers are flushed through a second handle on the same file.
bool FlushToDisk(QFile& file)
{
    if (!file.flush())
        return false;
    const std::wstring path = QDir::toNativeSeparators(file.fileName()).toStdWString();
    const HANDLE same =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (same == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = ::FlushFileBuffers(same) != 0;
    ::CloseHandle(same);
    return flushed;
}

// The C library's rename refuses an existing target on Windows; MoveFileEx replaces it
// in one step and returns only when the move is on the disk.
// (Not named ReplaceFile: windows.h makes that name a macro of its own call.)
QString PutFileInPlace(const QString& from, const QString& to)
{
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return qt_error_string(static_cast<int>(::GetLastError()));
}

} // namespace ppu
