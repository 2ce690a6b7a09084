#pragma once

#include <QString>

class QFile;

namespace ppu {

// The user may write the file, or create files in the folder, at path. Each platform
// answers in its own file (FileAccess_posix.cpp, FileAccess_windows.cpp).
bool MayWrite(const QString& path);

// The file name of a program called base: "base.exe" on Windows, base elsewhere.
QString ProgramFileName(const QString& base);

// The file at path is a program this system can start: an executable file on Linux, a
// file with a Windows program's header ("MZ") on Windows, where any file may be run.
bool IsProgramFile(const QString& path);

// What tells whether a file changed since it was read, from one look at it (a single
// system call, with no time zone involved): whether it is a plain file (not a folder, a
// pipe or a device; false when it is not there), its size and its time of last change in
// the system's own units.
struct FileStamp {
    bool isFile = false;
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path);

// Puts what was written to the open file on the disk; false on failure.
bool FlushToDisk(QFile& file);

// Puts the file from in place of to, replacing a file already there in one step; empty
// on success, otherwise the system's reason.
QString PutFileInPlace(const QString& from, const QString& to);

} // namespace ppu
