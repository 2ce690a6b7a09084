/*
 * Picks the 8-bit code page for command texts and holds the choice for the whole process. Choose
 * finds the locale for character types, maps it to a converter name and lets a usable override
 * replace that name. Select then stores the result in one shared Choice, which CurrentChoice and
 * Current read; before a Select that Choice has its defaults, so windows-1252 applies. The
 * platform's converters serve here to check an override's name and to test which characters of a
 * text survive the code page.
 */
#include "AnsiCodePage.h"

#include "AnsiCodePageConverter.h"
#include "TextStore.h"

namespace ppu::AnsiCodePage {
namespace {

// Built on the first call, so it exists whatever the order of static initialisation. Select
// overwrites it in place, so a reference from CurrentChoice shows later choices too.
Choice& current()
{
    static Choice choice;
    return choice;
}

// Serbian, Bosnian, Azerbaijani and Uzbek are written in Latin or Cyrillic letters; the
// script decides their code page.
QByteArray byScript(const QLocale& locale, const char* latin)
{
    return locale.script() == QLocale::CyrillicScript ? QByteArray("windows-1251") : QByteArray(latin);
}

} // namespace

QByteArray NameForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        switch (locale.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macao:
            return "Big5";
        case QLocale::China:
        case QLocale::Singapore:
            return "GBK";
        default:
            // Other territories do not settle the question, so the script does, with GBK as the
            // fallback.
            return locale.script() == QLocale::TraditionalChineseScript ? "Big5" : "GBK";
        }
    case QLocale::Japanese:
        return "Shift_JIS";
    case QLocale::Korean:
        return "windows-949";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Turkmen:
        return "windows-1250";
    case QLocale::Serbian:
    case QLocale::Bosnian:
        return byScript(locale, "windows-1250");
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
    case QLocale::Bashkir:
    case QLocale::Sakha:
    case QLocale::Tajik:
        return "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
        return "windows-1254";
    case QLocale::Azerbaijani:
    case QLocale::Uzbek:
        return byScript(locale, "windows-1254");
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
    case QLocale::Uyghur:
    case QLocale::CentralKurdish:
    case QLocale::Sindhi:
        return "windows-1256";
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return "windows-1257";
    case QLocale::Vietnamese:
        return "windows-1258";
    default:
        return "windows-1252";
    }
}

QLocale CharacterTypeLocale(const QHash<QString, QString>& environment, const QLocale& systemLocale)
{
    QString value;
    // The first variable that is not empty decides, even when its value proves useless: LC_ALL=C
    // with LANG=ru_RU gives systemLocale, not Russian.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        value = environment.value(QLatin1String(variable));
        if (!value.isEmpty())
            break;
    }
    // language[_territory][.codeset][@modifier]
    QString modifier;
    // The modifier comes last, so it is taken before the codeset is cut; cutting at the dot first
    // would lose it. "sr_RS.UTF-8@latin" leaves "latin" here and "sr_RS" after the next step.
    if (const qsizetype at = value.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = value.mid(at + 1).toLower();
        value.truncate(at);
    }
    if (const qsizetype dot = value.indexOf(QLatin1Char('.')); dot >= 0)
        value.truncate(dot);
    // Tested after the codeset is gone, so "C.UTF-8" counts as "C" as well.
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX"))
        return systemLocale;
    const QStringList parts = value.split(QLatin1Char('_'));
    const QLocale::Language language = QLocale::codeToLanguage(parts.value(0));
    if (language == QLocale::AnyLanguage)
        return systemLocale;
    // AnyScript leaves Qt to pick the usual script for the language and territory. Other
    // modifiers, such as "euro", change nothing.
    QLocale::Script script = QLocale::AnyScript;
    if (modifier == QLatin1String("latin"))
        script = QLocale::LatinScript;
    else if (modifier == QLatin1String("cyrillic"))
        script = QLocale::CyrillicScript;
    const QLocale::Territory territory =
        parts.size() > 1 ? QLocale::codeToTerritory(parts.value(1)) : QLocale::AnyTerritory;
    return QLocale(language, script, territory);
}

QByteArray OverrideName(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool number = false;
    const int windowsNumber = trimmed.toInt(&number);
    if (number) {
        switch (windowsNumber) {
        case 874:
        case 949:
            return "windows-" + QByteArray::number(windowsNumber);
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 950:
            return "Big5";
        // 1251 becomes "windows-1251"; a number outside the list, such as 437, gives an empty name
        // without asking the converter.
        default:
            if (windowsNumber >= 1250 && windowsNumber <= 1258)
                return "windows-" + QByteArray::number(windowsNumber);
            return {};
        }
    }
    // A name is returned as typed, apart from the blanks around it, and depends on what this
    // platform's converter knows.
    const QByteArray name = trimmed.toLatin1();
    return Converter::Known(name) ? name : QByteArray();
}

// An unusable override stays in choice.override with overridden false, so it can be told from one
// that was not set. The locale is recorded even when the override wins.
Choice Choose(const QHash<QString, QString>& environment, const QLocale& systemLocale)
{
    Choice choice;
    const QLocale locale = CharacterTypeLocale(environment, systemLocale);
    choice.locale = locale.name();
    choice.name = NameForLocale(locale);
    choice.override = environment.value(QLatin1String(OverrideVariable)).trimmed();
    const QByteArray overrideName = OverrideName(choice.override);
    if (!overrideName.isEmpty()) {
        choice.name = overrideName;
        choice.overridden = true;
    }
    return choice;
}

void Select(const Choice& choice)
{
    current() = choice;
}

// Locale and override stay empty here, and overridden stays false, so nothing of an earlier choice
// remains.
void Select(const QByteArray& name)
{
    Choice choice;
    choice.name = name;
    current() = choice;
}

const Choice& CurrentChoice()
{
    return current();
}

QByteArray Current()
{
    return current().name;
}

// Walks the text by whole characters, a surrogate pair as one piece. In windows-1251 the text
// "é中é" gives "é中", the second é being listed already.
QString Unencodable(const QString& text, const QByteArray& codePage)
{
    const bool known = Converter::Known(codePage);
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString piece = text.mid(i, length);
        // For an unknown code page Encode falls back to Latin-1, so exactly the codes up to 0xFF
        // are carried.
        bool carried = length == 1 && piece[0].unicode() <= 0xFF;
        if (known) {
            // Successful encoding is not enough: the bytes must also decode to the same piece,
            // which catches a converter that put another character in its place.
            const Encoded encoded = EncodeChecked(piece, codePage);
            carried = encoded.Ok() && Decode(encoded.bytes, codePage) == piece;
        }
        if (!carried && !missing.contains(piece))
            missing += piece;
        i += length - 1;
    }
    return missing;
}

QString DescribeCharacter(const QString& character)
{
    const char32_t code = character.isEmpty() ? 0 : character.toUcs4().value(0);
    // Control characters would not show; their code says enough.
    const QString shown = code < 0x20 || code == 0x7F ? QString() : character + QLatin1Char(' ');
    // The code is padded to four digits and grows when needed: U+000A, U+1F600. Upper case applies
    // to the code part alone, so a shown "é" is not changed.
    return shown + QStringLiteral("(U+%1)").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace ppu::AnsiCodePage

namespace ppu {

// Both values go in with one arg call, so a refused "%" followed by a digit is not taken for a
// placeholder.
QString CharacterRefusedText(const TextStore& texts, const QString& character)
{
    return texts.Global(QStringLiteral("_Err_CharNotInCodePage"))
        .arg(AnsiCodePage::DescribeCharacter(character), QString::fromLatin1(AnsiCodePage::Current()));
}

} // namespace ppu
