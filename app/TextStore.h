#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <mutex>

namespace ppu {

// Every caption and message comes from the language file; this store settles the
// language, reads single ini values, keeps the shared message texts and the
// language's font values for the whole run.
class TextStore {
public:
    static constexpr const char* LanguageFileName = "UtilityForMobileLanguage.ini";

    // Folder of the data files, with a trailing separator.
    void SetFilesDir(const QString& filesDir) { filesDir_ = filesDir; }
    const QString& FilesDir() const { return filesDir_; }

    // Decimal language identifier naming the section of the current language.
    QString LanguageId;

    // The Windows language identifier of a locale (zh_CN 2052, en_US 1033, zh_TW 1028,
    // zh_HK 3076, zh_MO 5124, ja 1041, ...). Unknown locales give 1033.
    static int WindowsLanguageId(const QLocale& locale);

    // Settles LanguageId: Hong Kong and Macao become Traditional Chinese, an empty
    // LanguageId takes the system's identifier, and an identifier the language file
    // does not list gives way to its default.
    void SelectLanguage(int systemLanguageId);
    void SelectLanguage() { SelectLanguage(WindowsLanguageId(QLocale::system())); }

    // Value of a key in FilesDir + fileName; empty when file, section or key is missing.
    QString ReadIniText(const QString& fileName, const QString& section, const QString& key) const;

    // The key's text in the current language's section of the language file.
    QString TextOf(const QString& key) const;

    // The shared message texts of the current language, read from the language file
    // together on the first Global() (a command-line run that shows no message never
    // reads them) and kept; LoadGlobalTexts() reads them again now.
    void LoadGlobalTexts();
    QString Global(const QString& key) const;
    static const QStringList& GlobalKeys();

    // Reads the three font keys once; windows apply these stored values.
    void LoadFontSettings();
    QString FontName;
    QString FontSize;
    QString FontCharset;

    // Main window caption: its caption text, two blanks and the delivered version.
    QString MainWindowCaption() const;

private:
    void readGlobals() const;

    QString filesDir_;
    // Worker threads show messages too: the first of them to ask reads the texts. A copy
    // of the store guards its own copy of them.
    struct OwnMutex {
        OwnMutex() = default;
        OwnMutex(const OwnMutex&) {}
        OwnMutex& operator=(const OwnMutex&) { return *this; }
        std::mutex mutex;
    };
    mutable OwnMutex globalsMutex_;
    mutable QHash<QString, QString> globals_;
    mutable QString globalsRead_; // the files folder and language they were read for
};

} // namespace ppu
