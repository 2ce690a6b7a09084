#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFileInfo;

namespace ppu {

// Splits at every occurrence of a one-character delimiter; the piece after the last
// delimiter is kept even when empty, so "a|" gives "a" and "" and "" gives one "".
QStringList SplitText(const QString& text, QChar delimiter);

// The text without the characters of codes 0 to 32 (blanks, line breaks and other
// control characters) at either end; nothing inside is touched.
QString TrimText(const QString& text);

// The one case-blind form of names, models, ports, list items and data file keys: the
// ASCII letters A to Z become a to z and every other character stays as it is, so the
// match does not depend on the user's locale and never joins two names the printers
// tell apart (they speak ASCII). Every case-blind match compares these forms.
QString FoldCase(const QString& text);
inline bool SameIgnoringCase(const QString& a, const QString& b)
{
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

// The text of the bytes up to the first byte of value 0x20 or below, one character
// per byte with the same code (ISO 8859-1). Stored names end at a zero byte or blank.
QString BytesToText(const QByteArray& bytes);

// One byte per UTF-16 code unit of the text: its low 8 bits.
QByteArray TextToBytes(const QString& text);

// The largest data file the program reads (language file, catalogue, printer lists).
// The delivered files are a few kilobytes; a file beyond this is not one of them, and
// reading it would hold up the start and take its size in memory, so it is treated as
// a file that cannot be read.
constexpr qint64 MaxDataFileBytes = 16 * 1024 * 1024;

// Why a data file cannot be read before anything is read from it, as the language key
// of the reason: it is not a regular file (a folder, or a pipe that would wait for a
// writer for ever) or it is larger than MaxDataFileBytes. Empty when it may be read; a
// missing file is not refused here.
QString DataFileRefusal(const QString& path);
// The same for a file already looked at (its QFileInfo holds what the system said).
QString DataFileRefusal(const QFileInfo& info);

// The non-blank lines of an 8-bit text file, each kept unchanged with its blanks.
// A line counts as blank when nothing but characters 0x20 and below remain.
// A missing or unreadable file gives the lines read so far (none for a missing file);
// so does a file DataFileRefusal refuses.
QStringList LoadTextLines(const QString& path);

// Same rule for a UTF-8 list file (the company list and the printer list): names in
// any script read back unchanged. A leading byte-order mark is ignored.
QStringList LoadUtf8Lines(const QString& path);

// A short piece of a text for a message: the text itself when it has at most
// maxCharacters characters, else its first maxCharacters and an ellipsis. Control
// characters show as U+FFFD, so a line of binary junk neither breaks nor garbles the
// message it is quoted in.
QString Excerpt(const QString& text, int maxCharacters = 60);

// Two upper-case hexadecimal digits and a blank per byte.
QString HexDisplay(const QByteArray& bytes);

// Line breaks of a page: CR LF as the printers and the command pages take them, LF alone
// as the text editors hold them. Both make one pass over the text, whatever its size
// (a replace of every break in place moves the rest of the text at each of them).
QString CrLfToLf(QStringView text);
QString LfToCrLf(QStringView text);

// The message template with the first occurrence of the placeholder ("{1}") replaced
// by the value; a template without it is returned unchanged.
QString ReplaceFirst(QString text, const QString& placeholder, const QString& value);

} // namespace ppu
