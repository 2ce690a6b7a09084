#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace ppu {

QString QtLocaleOfLanguage(const QString& languageId)
{
    if (languageId == u"2052")
        return QStringLiteral("zh_CN");
    if (languageId == u"1028")
        return QStringLiteral("zh_TW");
    if (languageId == u"1041")
        return QStringLiteral("ja");
    return QStringLiteral("en");
}

bool InstallQtTranslations(const QString& languageId)
{
    // One translation at a time: a later language replaces the earlier one.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString locale = QtLocaleOfLanguage(languageId);
    // Dates and the file types of the file dialog follow the same language.
    QLocale::setDefault(QLocale(locale));
    if (locale == u"en")
        return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt_LOCALE" gathers the translations of every Qt module the system has.
    if (!translator->load(QLocale(locale), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace ppu
