#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>

namespace ppu {

// The printers take command texts as 8-bit text in the code page a Windows host would
// use for programs that are not Unicode: the one of the system locale, whatever language
// the utility's own texts are shown in. This platform has no such setting, so it is
// chosen the same way from the locale the system uses for character types, once at
// start-up; the environment variable PPU_CODEPAGE overrides it for a session. It is used
// for every command text and every 8-bit data file.
namespace AnsiCodePage {

inline constexpr const char* OverrideVariable = "PPU_CODEPAGE";

// How the code page in use was chosen.
struct Choice {
    QByteArray name = "windows-1252"; // converter name: "GBK", "windows-1251", ...
    QString locale;                   // the system locale it stands for ("zh_CN")
    QString override;                 // PPU_CODEPAGE as set, empty when not set
    bool overridden = false;          // the override named a code page that can be used
};

// The code page Windows gives programs that are not Unicode in a locale: GBK for
// mainland China and Singapore, Big5 for Taiwan, Hong Kong and Macao, Shift_JIS for
// Japanese, windows-949 for Korean, windows-874 for Thai, windows-1250 to 1258 for the
// Central European, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic and Vietnamese
// locales, windows-1252 for every other.
QByteArray NameForLocale(const QLocale& locale);

// The locale the system uses for character types: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty ("sr_RS.UTF-8@latin" counts as Serbian in Latin
// script); systemLocale when none is, or when it is "C" or "POSIX".
QLocale CharacterTypeLocale(const QHash<QString, QString>& environment, const QLocale& systemLocale);

// The converter name of a PPU_CODEPAGE value: a name the converter knows ("GBK",
// "windows-1251", "UTF-8") or the number of a Windows code page ("936"); empty when
// it names nothing usable.
QByteArray OverrideName(const QString& value);

// The choice for an environment (variable -> value) and the system's own locale.
Choice Choose(const QHash<QString, QString>& environment, const QLocale& systemLocale);

// Chooses from this process's environment and the system locale, and keeps the choice.
void SelectForSystem();
// Keeps a choice made elsewhere (tests, a command-line option).
void Select(const Choice& choice);
void Select(const QByteArray& name);
const Choice& CurrentChoice();
QByteArray Current();

// Text -> bytes in the current code page; characters it cannot hold become '?' (on
// Windows a similar character first, where the system's conversion has one).
QByteArray Encode(const QString& text);
QString Decode(const QByteArray& bytes);

QByteArray Encode(const QString& text, const QByteArray& codePage);
QString Decode(const QByteArray& bytes, const QByteArray& codePage);

// A text in the code page, or the first character the code page cannot hold.
struct Encoded {
    QByteArray bytes;        // the whole text, when every character fits
    qsizetype failedAt = -1; // index of the first character that does not
    QString failed;          // that character (both halves of a surrogate pair)

    bool Ok() const { return failedAt < 0; }
};
Encoded EncodeChecked(const QString& text);
Encoded EncodeChecked(const QString& text, const QByteArray& codePage);

// The characters of the text (each once, in order of appearance) that the code page
// cannot carry: Encode would turn them into '?' or, by a best fit, into another character.
QString Unencodable(const QString& text, const QByteArray& codePage);

// How a character is named to the user: itself and its code, 中 (U+4E2D).
QString DescribeCharacter(const QString& character);

} // namespace AnsiCodePage

class TextStore;

// The error text for a character the code page in use cannot hold, naming both.
QString CharacterRefusedText(const TextStore& texts, const QString& character);

} // namespace ppu
