#pragma once

#include "TestLocations.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace ppu::test {

// Copies the data delivered beside the built programs (language file, catalogue,
// company list, icon) into programDir, leaving out any printer list, so that a test
// starts the windows on the real delivery with a list of its own.
inline void CopyDeliveredData(const QString& programDir)
{
    const QString bin = BinDir();
    QDir(programDir).mkpath(QStringLiteral("files"));
    QDir(programDir).mkpath(QStringLiteral("icons"));
    for (const QString& name : QDir(bin + QStringLiteral("/files")).entryList(QDir::Files)) {
        if (name != QLatin1String("PrinterList.txt"))
            QFile::copy(bin + QStringLiteral("/files/") + name,
                        programDir + QStringLiteral("/files/") + name);
    }
    QFile::copy(bin + QStringLiteral("/icons/icon.ico"), programDir + QStringLiteral("/icons/icon.ico"));
}

// A throw-away program folder with a files/ subfolder, for tests that need data
// files of their own.
class TempProgramDir {
public:
    TempProgramDir() { QDir(dir_.path()).mkpath(QStringLiteral("files")); }

    QString ProgramDir() const { return dir_.path() + QDir::separator(); }
    QString FilesDir() const { return ProgramDir() + QStringLiteral("files") + QDir::separator(); }

    // Writes raw bytes to a file below files/ and returns its path.
    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        const QString path = FilesDir() + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        return path;
    }

private:
    QTemporaryDir dir_;
};

} // namespace ppu::test
