#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ppu {

// Splits at every occurrence of a one-character delimiter; the piece after the last
// delimiter is kept even when empty, so "a|" gives "a" and "" and "" gives one "".
QStringList SplitText(const QString& text, QChar delimiter);

// The text without the characters of codes 0 to 32 (blanks, line breaks and other
// control characters) at either end; nothing inside is touched.
QString TrimText(const QString& text);

// The text of the bytes up to the first byte of value 0x20 or below, one character
// per byte with the same code (ISO 8859-1). Stored names end at a zero byte or blank.
QString BytesToText(const QByteArray& bytes);

// One byte per UTF-16 code unit of the text: its low 8 bits.
QByteArray TextToBytes(const QString& text);

// The non-blank lines of an 8-bit text file, each kept unchanged with its blanks.
// A line counts as blank when nothing but characters 0x20 and below remain.
// A missing or unreadable file gives the lines read so far (none for a missing file).
QStringList LoadTextLines(const QString& path);

// Same rule for a UTF-8 list file (the company list and the printer list): names in
// any script read back unchanged. A leading byte-order mark is ignored.
QStringList LoadUtf8Lines(const QString& path);

// Two upper-case hexadecimal digits and a blank per byte.
QString HexDisplay(const QByteArray& bytes);

// The message template with the first occurrence of the placeholder ("{1}") replaced
// by the value; a template without it is returned unchanged.
QString ReplaceFirst(QString text, const QString& placeholder, const QString& value);

} // namespace ppu
