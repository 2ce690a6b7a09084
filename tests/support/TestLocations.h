#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace ppu::test {

// Where a test program finds the project's sources and the built programs with the
// data delivered beside them, from whatever folder it is started. PPU_SOURCE_DIR and
// PPU_BIN_DIR override (CTest sets them); otherwise the sources are the folder this
// build was configured from, and the programs lie in the test program's own folder
// (as they do after a build), or else in the folder this build put them in.

// The folder of the running test program.
inline QString ExecutableFolder()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

inline QString SourceDir()
{
    const QString set = qEnvironmentVariable("PPU_SOURCE_DIR");
    if (!set.isEmpty())
        return set;
#ifdef PPU_TEST_SOURCE_DIR
    return QStringLiteral(PPU_TEST_SOURCE_DIR);
#else
    return QDir::currentPath();
#endif
}

inline QString BinDir()
{
    const QString set = qEnvironmentVariable("PPU_BIN_DIR");
    if (!set.isEmpty())
        return set;
    const QString own = ExecutableFolder();
    if (QFileInfo::exists(own + QStringLiteral("/files/UtilityForMobileLanguage.ini")))
        return own;
#ifdef PPU_TEST_BIN_DIR
    return QStringLiteral(PPU_TEST_BIN_DIR);
#else
    return own;
#endif
}

} // namespace ppu::test
