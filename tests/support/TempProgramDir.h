#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace ppu::test {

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
