/*
 * Loads data files as lists of lines and converts between bytes, display texts and line-break
 * forms. LoadTextLines and LoadUtf8Lines share one loader, which asks DataFileRefusal before
 * opening, and differ in the decoder they hand it. The functions keep no state, and the
 * conversions return new values. Blank here means a code of 0x20 or below, so a no-break space
 * (0xA0) is visible.
 */
#include "ByteText.h"

#include "AnsiCodePage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ppu {
namespace {

bool holdsVisibleCharacter(const QString& line)
{
    for (QChar c : line) {
        if (c.unicode() > 0x20)
            return true;
    }
    return false;
}

template <typename Decode> QStringList loadLines(const QString& path, Decode decode)
{
    QStringList lines;
    // Must come before open, since opening a pipe could wait for a writer.
    if (!DataFileRefusal(path).isEmpty())
        return lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    bool first = true;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        // After a read error atEnd may stay false, so without this exit the loop could run for
        // ever. Lines read before the error are kept.
        if (raw.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        // Removed as bytes, before decoding; an 8-bit code page would turn the mark into stray
        // characters at the start of the first line.
        if (first && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        first = false;
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = decode(raw);
        if (holdsVisibleCharacter(line))
            lines.append(line);
    }
    return lines;
}

} // namespace

QStringList SplitText(const QString& text, QChar delimiter)
{
    return text.split(delimiter, Qt::KeepEmptyParts);
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString FoldCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

QString BytesToText(const QByteArray& bytes)
{
    QString text;
    for (char c : bytes) {
        // char may be signed: without the cast 0xE9 would be negative and end the text as if it
        // were a blank.
        const auto value = static_cast<unsigned char>(c);
        if (value <= 0x20)
            break;
        text.append(QChar(value));
    }
    return text;
}

QByteArray TextToBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Codes above 0xFF lose their high byte: 中 (U+4E2D) becomes 0x2D, a hyphen.
    for (QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    return bytes;
}

QString DataFileRefusal(const QString& path)
{
    return DataFileRefusal(QFileInfo(path));
}

QString DataFileRefusal(const QFileInfo& info)
{
    // A missing file passes; the loader's open then fails and gives an empty list.
    if (!info.exists())
        return {};
    if (!info.isFile())
        return QStringLiteral("_ErrList_NotAFile");
    // A file of exactly 16777216 bytes is still accepted.
    if (info.size() > MaxDataFileBytes)
        return QStringLiteral("_ErrFile_TooLarge");
    return {};
}

QStringList LoadTextLines(const QString& path)
{
    return loadLines(path, [](const QByteArray& raw) { return AnsiCodePage::Decode(raw); });
}

QStringList LoadUtf8Lines(const QString& path)
{
    return loadLines(path, [](const QByteArray& raw) { return QString::fromUtf8(raw); });
}

QString Excerpt(const QString& text, int maxCharacters)
{
    const bool cut = text.size() > maxCharacters;
    // A negative limit is raised to 0 because left() would return the whole text for it. With the
    // default limit, 61 characters become 60 and an ellipsis.
    QString piece = cut ? text.left(std::max(0, maxCharacters)) : text;
    for (QChar& c : piece) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    // A cut between the two halves of a surrogate pair would leave half a character.
    if (cut && !piece.isEmpty() && piece.back().isHighSurrogate())
        piece.chop(1);
    if (cut)
        piece += QChar(0x2026);
    return piece;
}

QString HexDisplay(const QByteArray& bytes)
{
    // Large files are shown this way in the command console: one pass, no formatting calls.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // Three characters per byte fill the uninitialised buffer exactly: 0x1B 0x40 gives "1B 40 "
    // with the last blank kept.
    QString text(bytes.size() * 3, Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        *out++ = QChar(digits[value >> 4]);
        *out++ = QChar(digits[value & 0x0F]);
        *out++ = QLatin1Char(' ');
    }
    return text;
}

// A CR without an LF after it is kept, so "a\r\r\n" becomes "a\r\n".
QString CrLfToLf(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            continue; // the LF that follows stands for the pair
        *out++ = c;
    }
    // The buffer was sized for a text without pairs; this cuts off the part never written.
    result.truncate(out - result.constData());
    return result;
}

// Expects LF alone as the break: a CR already before an LF stays, and "\r\n" would become
// "\r\r\n". Counting the breaks first gives the exact size.
QString LfToCrLf(QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    QString result(text.size() + breaks, Qt::Uninitialized);
    QChar* out = result.data();
    for (const QChar c : text) {
        if (c == u'\n')
            *out++ = QLatin1Char('\r');
        *out++ = c;
    }
    return result;
}

QString ReplaceFirst(QString text, const QString& placeholder, const QString& value)
{
    // One search and one replacement, so a placeholder inside the value itself is left as it is.
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

} // namespace ppu
