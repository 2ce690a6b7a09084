#pragma once

#include <QByteArray>
#include <QString>

namespace ppu {

// The printers take command texts as 8-bit text in the code page a Windows host
// of the same language would use. This platform has no such system setting, so the
// code page follows the program's language: chosen once at start-up, used for every
// command text and every 8-bit data file.
namespace AnsiCodePage {

// Code page name for a decimal language identifier: 2052 -> GBK, 1028 -> Big5,
// 1041 -> Shift_JIS, anything else -> windows-1252.
QByteArray NameForLanguage(const QString& languageId);

// Sets the code page used by Encode and Decode (windows-1252 until set).
void SelectForLanguage(const QString& languageId);
QByteArray Current();

// Text -> bytes in the current code page; characters it cannot carry become '?'.
QByteArray Encode(const QString& text);
QString Decode(const QByteArray& bytes);

QByteArray Encode(const QString& text, const QByteArray& codePage);
QString Decode(const QByteArray& bytes, const QByteArray& codePage);

// The characters of the text (each once, in order of appearance) that the code page
// cannot carry: Encode would turn them into '?' or into another character.
QString Unencodable(const QString& text, const QByteArray& codePage);

} // namespace AnsiCodePage
} // namespace ppu
