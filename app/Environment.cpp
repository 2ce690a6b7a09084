#include "Environment.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "FileAccess.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ppu {
namespace {

QString withSeparator(QString dir)
{
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

QString filesBelow(const QString& dir)
{
    return dir + QStringLiteral("files") + QDir::separator();
}

// A list delivered with the data becomes the user's first list; a list the user
// already has stays as it is, whatever a newer delivery brings.
void seedUserList(const Environment& env)
{
    const QString list = env.PrinterListPath();
    const QString delivered = env.DeliveredPrinterListPath();
    if (QFileInfo::exists(list) || !QFileInfo(delivered).isFile())
        return;
    if (QFile::copy(delivered, list)) {
        // The copy keeps the delivered file's rights, which may forbid writing.
        QFile::setPermissions(list, QFile::permissions(list) | QFile::ReadOwner | QFile::WriteOwner |
                                        QFile::ReadUser | QFile::WriteUser);
    }
}

// The list named for this run, as an absolute path; empty when none is.
QString chosenList()
{
    const QString named = qEnvironmentVariable(Environment::PrinterListVariable);
    return named.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(named).absoluteFilePath());
}

} // namespace

QString Environment::IconPath() const
{
    return DataDir + QStringLiteral("icons") + QDir::separator() + QStringLiteral("icon.ico");
}

QString Environment::FirmwareToolPath() const
{
    return ProgramDir + QStringLiteral("FWUpdate") + QDir::separator() +
           ProgramFileName(QStringLiteral("Dfu Update Tool"));
}

bool Environment::FirmwareToolPresent() const
{
    return IsProgramFile(FirmwareToolPath());
}

QString LanguageSwitchOf(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString& first = arguments.first();
    if (first == u"-CN")
        return QStringLiteral("2052");
    if (first == u"-EN")
        return QStringLiteral("1033");
    if (first == u"-TW")
        return QStringLiteral("1028");
    if (first == u"-JP")
        return QStringLiteral("1041");
    return {};
}

QString ExecutableDir()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

bool TakeListOption(QStringList& arguments, QString& error)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--list"));
    if (at < 0)
        return true;
    if (at + 1 >= arguments.size() || arguments[at + 1].isEmpty()) {
        error = QStringLiteral("--list needs the name of a printer list file");
        return false;
    }
    qputenv(Environment::PrinterListVariable, QFile::encodeName(arguments[at + 1]));
    arguments.remove(at, 2);
    return true;
}

UserFolders StandardUserFolders()
{
    const QString name = QStringLiteral(PPU_FOLDER_NAME);
    return {withSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QLatin1Char('/') + name),
            withSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QLatin1Char('/') + name)};
}

void SettleLocations(Environment& env, const QString& programDir, const UserFolders& user)
{
    env.ProgramDir = withSeparator(programDir.isEmpty() ? ExecutableDir() : programDir);
    const QString beside = filesBelow(env.ProgramDir);
    const QString installed =
        withSeparator(QDir::cleanPath(env.ProgramDir + QStringLiteral(PPU_INSTALLED_DATA_DIR)));
    // Data beside the program win, so a build folder always runs on its own data.
    // Without data in either place the lookups stay beside the program and find
    // nothing, as the start-up expects of missing files.
    const bool isInstalled = !QFileInfo(beside).isDir() && QFileInfo(filesBelow(installed)).isDir();
    env.DataDir = isInstalled ? installed : env.ProgramDir;
    env.FilesDir = filesBelow(env.DataDir);

    // Beside the program the list is kept where it always was, unless the files
    // folder is closed to the user and holds no list the user may write.
    const QFileInfo besideFolder(beside);
    const QFileInfo besideList(beside + QLatin1String(Environment::PrinterListFile));
    const bool closed = besideFolder.isDir() && !MayWrite(beside) &&
                        !(besideList.isFile() && MayWrite(besideList.filePath()));
    env.ListFile = chosenList();
    if (isInstalled || closed) {
        env.ListDir = withSeparator(user.ConfigDir);
        env.UserDataDir = withSeparator(user.DataDir);
        // A run on a list of its own leaves the user's folder as it is.
        if (env.ListFile.isEmpty()) {
            QDir().mkpath(env.ListDir);
            seedUserList(env);
        }
    } else {
        env.ListDir = env.FilesDir;
        env.UserDataDir = env.ProgramDir;
    }
}

void InitEnvironment(Environment& env, TextStore& store, const QString& programDir, int systemLanguageId)
{
    SettleLocations(env, programDir);
    store.SetFilesDir(env.FilesDir);

    env.CompanyPrinterList = LoadUtf8Lines(env.CompanyPrinterListPath());

    if (systemLanguageId < 0)
        store.SelectLanguage();
    else
        store.SelectLanguage(systemLanguageId);
    // Command texts follow the system's locale, not the language of the captions.
    AnsiCodePage::SelectForSystem();
    // The shared message texts are read on the first message (TextStore::Global).
}

void LoadStartupLists(ModelCatalogue& catalogue, TextStore& store, ShellFonts fonts)
{
    catalogue.LoadCatalogueLists();
    if (fonts == ShellFonts::Load)
        store.LoadFontSettings();
}

void StartShell(Environment& env, TextStore& store, ModelCatalogue& catalogue, const QStringList& arguments,
                const QString& programDir, ShellFonts fonts)
{
    store.LanguageId = LanguageSwitchOf(arguments);
    InitEnvironment(env, store, programDir);
    LoadStartupLists(catalogue, store, fonts);
}

} // namespace ppu
