#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace ppu {

namespace {

// Qt 6 names a file's kind ("Folder", "%1 File", "Drive") in the file icon provider,
// while the translations shipped with the system still carry those texts under the
// file dialog, where Qt 5 kept them: without this the dialog's type column stays
// English. Asks the installed catalogue under the old name.
class MovedQtTexts final : public QTranslator {
public:
    explicit MovedQtTexts(const QTranslator& catalogue) : catalogue_(catalogue) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        return catalogue_.translate("QFileDialog", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& catalogue_;
};

} // namespace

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
    static std::unique_ptr<QTranslator> moved;
    if (moved) {
        QCoreApplication::removeTranslator(moved.get());
        moved.reset();
    }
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
    moved = std::make_unique<MovedQtTexts>(*installed);
    QCoreApplication::installTranslator(moved.get());
    return true;
}

} // namespace ppu
