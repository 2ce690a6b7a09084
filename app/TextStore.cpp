/*
 * Turns a locale into a numeric language identifier and uses that number, written in decimal, as
 * the section name for text lookups in the language file. The folder has to be set first, then
 * SelectLanguage settles LanguageId, and only then do TextOf, the font values and the caption read
 * the right section. The shared message texts are kept in a hash under a mutex, stamped with the
 * folder and language they were read for, so a change of either leads to a new read.
 */
#include "TextStore.h"

#include "IniFile.h"

namespace ppu {

// The territory counts only where a case looks at it; otherwise the language alone decides. German
// in Switzerland gives 2055, in Austria 3079, and in any other territory 1031.
int TextStore::WindowsLanguageId(const QLocale& locale)
{
    const auto lang = locale.language();
    const auto territory = locale.territory();
    switch (lang) {
    case QLocale::Chinese:
        switch (territory) {
        case QLocale::Taiwan:
            return 1028;
        case QLocale::HongKong:
            return 3076;
        case QLocale::Macao:
            return 5124;
        case QLocale::Singapore:
            return 4100;
        default:
            // For the remaining territories the script decides: Chinese in Traditional script
            // gives 1028, otherwise 2052.
            return locale.script() == QLocale::TraditionalChineseScript ? 1028 : 2052;
        }
    case QLocale::Japanese:
        return 1041;
    case QLocale::Korean:
        return 1042;
    case QLocale::English:
        switch (territory) {
        case QLocale::UnitedKingdom:
            return 2057;
        case QLocale::Australia:
            return 3081;
        case QLocale::Canada:
            return 4105;
        case QLocale::NewZealand:
            return 5129;
        case QLocale::Ireland:
            return 6153;
        case QLocale::India:
            return 16393;
        case QLocale::Singapore:
            return 18441;
        default:
            return 1033;
        }
    case QLocale::German:
        return territory == QLocale::Switzerland ? 2055 : territory == QLocale::Austria ? 3079 : 1031;
    case QLocale::French:
        return territory == QLocale::Belgium       ? 2060
               : territory == QLocale::Canada      ? 3084
               : territory == QLocale::Switzerland ? 4108
                                                   : 1036;
    case QLocale::Spanish:
        return territory == QLocale::Mexico ? 2058 : 3082;
    case QLocale::Portuguese:
        return territory == QLocale::Portugal ? 2070 : 1046;
    case QLocale::Italian:
        return 1040;
    case QLocale::Dutch:
        return territory == QLocale::Belgium ? 2067 : 1043;
    case QLocale::Russian:
        return 1049;
    case QLocale::Polish:
        return 1045;
    case QLocale::Czech:
        return 1029;
    case QLocale::Turkish:
        return 1055;
    case QLocale::Greek:
        return 1032;
    case QLocale::Hebrew:
        return 1037;
    case QLocale::Arabic:
        return territory == QLocale::Egypt ? 3073 : 1025;
    case QLocale::Thai:
        return 1054;
    case QLocale::Vietnamese:
        return 1066;
    default:
        break;
    }
    // Reached only through the default of the first switch, so a language handled above never gets
    // here. The default below is the fallback for every language in neither switch.
    switch (lang) {
    case QLocale::Swedish:
        return 1053;
    case QLocale::Danish:
        return 1030;
    case QLocale::NorwegianBokmal:
        return 1044;
    case QLocale::Finnish:
        return 1035;
    case QLocale::Hungarian:
        return 1038;
    case QLocale::Ukrainian:
        return 1058;
    case QLocale::Indonesian:
        return 1057;
    case QLocale::Malay:
        return 1086;
    default:
        return 1033;
    }
}

void TextStore::SelectLanguage(int systemLanguageId)
{
    // Folds the argument only, before it is stored: 3076 becomes 1028 and then LanguageId "1028".
    // A LanguageId set beforehand is not folded.
    if (systemLanguageId == 5124 || systemLanguageId == 3076)
        systemLanguageId = 1028;
    // A LanguageId that is already set wins over the system's, so a second call keeps the first
    // choice unless LanguageId is cleared in between.
    if (LanguageId.isEmpty())
        LanguageId = QString::number(systemLanguageId);
    const QString list =
        ReadIniText(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List"));
    // With the language file missing, both the list and the default read as empty, and LanguageId
    // ends up empty.
    if (!list.contains(LanguageId))
        LanguageId = ReadIniText(LanguageFileName, QStringLiteral("LanguageCollect"),
                                 QStringLiteral("DefaultLanguageID"));
}

QString TextStore::ReadIniText(const QString& fileName, const QString& section, const QString& key) const
{
    // The two parts are joined as they stand, which is why the folder needs its trailing
    // separator.
    return IniFile::ReadValue(filesDir_ + fileName, section, key);
}

QString TextStore::TextOf(const QString& key) const
{
    // Nothing is kept here, so a changed LanguageId counts from the next call on.
    return ReadIniText(LanguageFileName, LanguageId, key);
}

const QStringList& TextStore::GlobalKeys()
{
    // Built once, on the first call. A key that is not in this list gets an empty text from
    // Global().
    static const QStringList keys = {
        "_MSG_Title_Message",
        "_MSG_Title_Error",
        "_MSG_Title_Warn",
        "_Set",
        "_Print",
        "_Close",
        "_ConnectOK",
        "_AlignLeft",
        "_Center",
        "_AlignRight",
        "_DownloadSuccess",
        "_ParaSet",
        "_ParaSet_OK",
        "_Enable",
        "_Disable",
        "_PaperType_Receipt",
        "_PaperType_Label",
        "_PaperType_BlackMark_LB",
        "_PaperType_BlackMark_LF",
        "_PaperType_BlackMark_RB",
        "_PaperType_BlackMark_RF",
        "_Density1",
        "_Density2",
        "_Density3",
        "_Density4",
        "_DensityA",
        "_DensityB",
        "_DensityC",
        "_BTSet",
        "_BTName",
        "_BTPWD",
        "_Other",
        "_Err_CreatePrinter",
        "_Err_OpenPort",
        "_Err_WriteData",
        "_Err_ReadData",
        "_Err_FileNotExist",
        "_Err_ImportNull",
        "_Err_CheckSum",
        "_Err_ParaSet",
        "_Err_NotInteger",
        "_Err_NotOctet",
        "_Err_OutOfRange",
        "_Err_LoadIcon",
        "_Err_CharNotInCodePage",
        "_Err_ReadFile",
        "_Err_FileEmpty",
        "_Err_NotAnImage",
        "_TextEncoding_Locale",
        "_TextEncoding_Variable",
        "_TextEncoding_Unknown",
    };
    return keys;
}

// The caller must hold globalsMutex_, as both callers do; locking here again would deadlock.
void TextStore::readGlobals() const
{
    globals_.clear();
    const QStringList& keys = GlobalKeys();
    // The answers are matched to the keys by position, so there must be a text for each key, in
    // the same order.
    const QStringList texts = IniFile::ReadValues(filesDir_ + LanguageFileName, LanguageId, keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        globals_.insert(keys[i], texts[i]);
    // The line break keeps the two parts apart: folder "d1" with language "033" must not look like
    // folder "d" with "1033".
    globalsRead_ = filesDir_ + u'\n' + LanguageId;
}

void TextStore::LoadGlobalTexts()
{
    // Reads without looking at the stamp, which would not notice a file edited under the same
    // folder and language.
    const std::lock_guard lock(globalsMutex_.mutex);
    readGlobals();
}

QString TextStore::Global(const QString& key) const
{
    // Held over check, read and lookup, so no thread sees a half-filled hash. The folder and
    // LanguageId are set without this mutex, so settle them before worker threads ask.
    const std::lock_guard lock(globalsMutex_.mutex);
    // The stamp starts out empty and the right side has at least the line break, so the first call
    // reads.
    if (globalsRead_ != filesDir_ + u'\n' + LanguageId)
        readGlobals();
    return globals_.value(key);
}

// Copies the values for the language of the moment; after a change of LanguageId it has to be
// called again.
void TextStore::LoadFontSettings()
{
    FontName = TextOf(QStringLiteral("_FontName"));
    FontSize = TextOf(QStringLiteral("_FontSize"));
    FontCharset = TextOf(QStringLiteral("_FontCharset"));
}

QString TextStore::MainWindowCaption() const
{
    // The version sits in the fixed section "Global", so it does not depend on the language.
    return TextOf(QStringLiteral("FormMain_Mobile_Caption")) + QStringLiteral("  ") +
           ReadIniText(LanguageFileName, QStringLiteral("Global"), QStringLiteral("_Version"));
}

} // namespace ppu
