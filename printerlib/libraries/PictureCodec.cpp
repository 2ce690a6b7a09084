/*
 * Finds and loads the picture module at run time and hands out its codec. LoadModule tries the
 * program's directory and then the module subdirectory, collecting a reason for each failed
 * candidate; Pictures runs it once and shares the result.
 */
#include "PictureCodec.h"

#include "Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <memory>

namespace ppu {

namespace {

struct LoadedModule {
    // Kept for the life of the program: the codec lives in the module. Destroying the
    // QLibrary object at exit does not unload the module.
    std::unique_ptr<QLibrary> library;
    const PictureCodec* codec = nullptr;
    QString why;
};

LoadedModule LoadModule()
{
    LoadedModule loaded;
    const QString programDir = ExecutableDir();
    const QStringList candidates{
        QDir::cleanPath(programDir + QLatin1String(PPU_PICTURE_MODULE_FILE)),
        QDir::cleanPath(programDir + QStringLiteral(PPU_PICTURE_MODULE_DIR) + QLatin1Char('/') +
                        QLatin1String(PPU_PICTURE_MODULE_FILE)),
    };
    QStringList problems;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile()) {
            problems << QStringLiteral("%1: no such file").arg(path);
            continue;
        }
        auto library = std::make_unique<QLibrary>(path);
        // Resolving also loads the library, so null means either a failed load or a missing entry
        // function; errorString tells which.
        const auto entry = reinterpret_cast<PictureModuleEntryFunction>(library->resolve(PictureModuleEntry));
        if (entry == nullptr) {
            problems << QStringLiteral("%1: %2").arg(path, library->errorString());
            library->unload();
            continue;
        }
        // The entry function gets the version this program expects, and a null answer counts as a
        // mismatch.
        if (const PictureCodec* codec = entry(PictureCodecVersion)) {
            loaded.codec = codec;
            loaded.library = std::move(library);
            return loaded;
        }
        problems << QStringLiteral("%1: built for another version of the program").arg(path);
        library->unload();
    }
    loaded.why = QStringLiteral("the picture module %1 cannot be loaded (%2)")
                     .arg(QLatin1String(PPU_PICTURE_MODULE_FILE), problems.join(QStringLiteral("; ")));
    return loaded;
}

} // namespace

const PictureCodec* Pictures(QString* why)
{
    // Initialised on the first call only. A failure is kept as well, so a module added later is
    // not noticed until the program restarts.
    static const LoadedModule module = LoadModule();
    if (module.codec == nullptr && why != nullptr)
        *why = module.why;
    return module.codec;
}

} // namespace ppu
