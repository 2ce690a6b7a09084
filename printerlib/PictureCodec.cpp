/*
 * Finds the picture module on disk, loads it at run time and hands out the codec it provides. Two
 * places are tried in order, the program's own folder before a second one set at build time, and
 * each failed try adds its reason to the text a caller can ask for. The outcome is worked out on
 * the first call of Pictures and kept, so a module put in place later is not noticed until the
 * program starts again.
 */
#include "PictureCodec.h"

#include "Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace ppu {

namespace {

struct LoadedModule {
    const PictureCodec* codec = nullptr;
    QString why;
};

LoadedModule LoadModule()
{
    LoadedModule loaded;
    const QString programDir = ExecutableDir();
    const QStringList candidates{
        QDir::cleanPath(programDir + QLatin1String(PictureModuleFile)),
        QDir::cleanPath(programDir + QStringLiteral(PPU_PICTURE_MODULE_DIR) + QLatin1Char('/') +
                        QLatin1String(PictureModuleFile)),
    };
    QStringList problems;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile()) {
            problems << QStringLiteral("%1: no such file").arg(path);
            continue;
        }
        // Kept loaded for the life of the program: the codec lives in it.
        auto* library = new QLibrary(path);
        // resolve() loads the library itself when needed, so null means either a failed load or a
        // missing entry symbol.
        const auto entry = reinterpret_cast<PictureModuleEntryFunction>(library->resolve(PictureModuleEntry));
        if (entry == nullptr) {
            problems << QStringLiteral("%1: %2").arg(path, library->errorString());
            library->unload();
            delete library;
            continue;
        }
        // A null codec is the module's refusal of this version; the search then goes on.
        if (const PictureCodec* codec = entry(PictureCodecVersion)) {
            loaded.codec = codec;
            return loaded;
        }
        problems << QStringLiteral("%1: built for another version of the program").arg(path);
    }
    loaded.why = QStringLiteral("the picture module %1 cannot be loaded (%2)")
                     .arg(QLatin1String(PictureModuleFile), problems.join(QStringLiteral("; ")));
    return loaded;
}

} // namespace

const PictureCodec* Pictures(QString* why)
{
    static const LoadedModule module = LoadModule();
    if (module.codec == nullptr && why != nullptr)
        *why = module.why;
    return module.codec;
}

} // namespace ppu
