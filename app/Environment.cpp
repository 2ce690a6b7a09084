#include "Environment.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

#include <QCoreApplication>
#include <QDir>

namespace ppu {

QString Environment::IconPath() const
{
    return ProgramDir + QStringLiteral("icons") + QDir::separator() + QStringLiteral("icon.ico");
}

QString Environment::FirmwareToolPath() const
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Dfu Update Tool.exe");
#else
    const QString name = QStringLiteral("Dfu Update Tool");
#endif
    return ProgramDir + QStringLiteral("FWUpdate") + QDir::separator() + name;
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
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

void InitEnvironment(Environment& env, TextStore& store, const QString& programDir, int systemLanguageId)
{
    env.ProgramDir = programDir.isEmpty() ? ExecutableDir() : QDir::toNativeSeparators(programDir);
    if (!env.ProgramDir.endsWith(QDir::separator()))
        env.ProgramDir += QDir::separator();
    env.FilesDir = env.ProgramDir + QStringLiteral("files") + QDir::separator();
    store.SetFilesDir(env.FilesDir);

    env.CompanyPrinterList = LoadUtf8Lines(env.CompanyPrinterListPath());

    if (systemLanguageId < 0)
        store.SelectLanguage();
    else
        store.SelectLanguage(systemLanguageId);
    // Command texts follow the system's locale, not the language of the captions.
    AnsiCodePage::SelectForSystem();

    store.LoadGlobalTexts();
}

void LoadStartupLists(ModelCatalogue& catalogue, TextStore& store)
{
    catalogue.LoadCatalogueLists();
    store.LoadFontSettings();
}

void StartShell(Environment& env, TextStore& store, ModelCatalogue& catalogue, const QStringList& arguments,
                const QString& programDir)
{
    store.LanguageId = LanguageSwitchOf(arguments);
    InitEnvironment(env, store, programDir);
    LoadStartupLists(catalogue, store);
}

} // namespace ppu
