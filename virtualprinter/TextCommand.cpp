/*
 * Small parsers for line-based printer commands: they find the line, split off the keyword, and
 * read numbers, lengths and quoted text. None of them reports an error by throwing; unreadable
 * numbers become 0.
 */
#include "TextCommand.h"

#include <algorithm>
#include <cmath>

namespace vprinter::TextCommand {

qsizetype LineEnd(QByteArrayView in)
{
    return in.indexOf('\n');
}

QByteArray Trimmed(QByteArrayView line)
{
    return line.toByteArray().trimmed();
}

QByteArray Keyword(const QByteArray& line, QByteArray* arguments)
{
    qsizetype end = 0;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-' ||
                                 line[end] == '_' || line[end] == '!'))
        ++end;
    // A line that starts with another character yields that character as its keyword, so "~!T"
    // gives "~" with "!T" as arguments.
    if (end == 0)
        end = 1;
    if (arguments)
        *arguments = line.mid(end).trimmed();
    return line.left(end).toUpper();
}

int LengthInDots(const QByteArray& value)
{
    QByteArray text = value.trimmed().toLower();
    // "30 mm" gives 30 x 8 = 240 dots, and a bare "1.5" gives 304.8, rounded to 305.
    double factor = 203.2; // inches at 8 dots per mm
    if (text.endsWith("mm")) {
        factor = 8.0;
        text.chop(2);
    } else if (text.endsWith("dot")) {
        factor = 1.0;
        text.chop(3);
    }
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Held to what a printer can feed, before any rounding to whole dots.
    return static_cast<int>(std::lround(std::clamp(number * factor, -1e6, 1e6)));
}

int Number(const QByteArray& text, bool* ok)
{
    bool parsed = false;
    const qlonglong value = text.trimmed().toLongLong(&parsed);
    if (ok)
        *ok = parsed;
    // A number beyond the limit is held at it and still counts as parsed; only text that does not
    // fit 64 bits or is no number gives 0.
    return parsed ? static_cast<int>(std::clamp<qlonglong>(value, -MaxNumber, MaxNumber)) : 0;
}

QList<int> Numbers(const QByteArray& arguments)
{
    QList<int> numbers;
    for (const QByteArray& piece : arguments.split(','))
        numbers << Number(piece);
    return numbers;
}

QByteArray Unquoted(const QByteArray& value)
{
    const qsizetype first = value.indexOf('"');
    const qsizetype last = value.lastIndexOf('"');
    // A single quote mark encloses nothing, so the text is then returned trimmed with the mark
    // still in it.
    if (first < 0 || last <= first)
        return value.trimmed();
    return value.mid(first + 1, last - first - 1);
}

bool SplitMemory(const QByteArray& arguments, QByteArray* rest)
{
    const QByteArray trimmed = arguments.trimmed();
    const bool flash = trimmed.size() >= 2 && (trimmed[0] == 'F' || trimmed[0] == 'f') && trimmed[1] == ',';
    *rest = flash ? trimmed.mid(2).trimmed() : trimmed;
    return flash;
}

} // namespace vprinter::TextCommand
