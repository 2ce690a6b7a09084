/*
 * Converts between the console's page texts and bytes, loads files as pages, and carries the
 * console's traffic with the printer. A hexadecimal page goes through CreateSendByteArray, whose
 * bytes are meant for SendBuffer; Send then writes that buffer as it stands. Neither Send nor
 * RepeatStep opens the port, so OpenOnDemand has to come first. PortOpen is the console's own
 * record of the port: OpenOnDemand sets it, and Close, which ReadAndClose also calls, clears it.
 */
#include "ConsoleCommands.h"

#include "AnsiCodePage.h"
#include "Services.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace ppu {
namespace {

// One to eight hexadecimal digits, either case; the value, or -1.
qint64 hexValue(const QString& token)
{
    // Eight digits fill 32 bits exactly, so the conversion below cannot overflow, and in the
    // 64-bit result even FFFFFFFF stays distinct from -1.
    if (token.isEmpty() || token.size() > 8)
        return -1;
    for (QChar c : token) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return -1;
    }
    return static_cast<qint64>(token.toUInt(nullptr, 16));
}

// Lower-case letters count as 0 like any other non-digit, so the caller has to upper-case the text
// first.
int digitOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

// Splits a text file into its lines at CR LF, CR or LF.
QStringList linesOf(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // The line feed of a CR LF pair is skipped, or it would count as a second, empty line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Only text after the last break makes a further line: "a" CR LF CR LF "b" gives "a", "" and
    // "b", while a break at the very end adds nothing.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString decodeTextFile(const QByteArray& bytes)
{
    // The byte-order mark is cut off before decoding so that it does not show up as a character in
    // the page.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    return AnsiCodePage::Decode(bytes);
}

} // namespace

QString SendBytes::ErrorText() const
{
    // A token is quoted as typed; one pasted from a large text is quoted by its start only.
    constexpr int Quoted = 60;
    return QStringLiteral("Command Error!") + QString::number(badIndex) + QLatin1Char('|') +
           (badToken.size() <= Quoted ? badToken : Excerpt(badToken, Quoted));
}

QString BytesToHexLines(const QByteArray& bytes, int bytesPerLine, QStringView lineBreak)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // At least one byte per line, as the next lines divide by this value.
    const qsizetype perLine = std::max(1, bytesPerLine);
    const qsizetype size = bytes.size();
    const qsizetype breaks = size > 0 ? (size - 1) / perLine : 0;
    // The length must match what the loop writes, because the buffer starts uninitialized and the
    // loop checks no bounds. With 33 bytes, 16 per line and CR LF, there are 2 breaks and 33 * 3 +
    // 2 * 2 = 103 characters.
    QString lines(size * 3 + breaks * lineBreak.size(), Qt::Uninitialized);
    QChar* out = lines.data();
    qsizetype inLine = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // The break is written only when another byte follows, so none ends the text.
        if (inLine == perLine) {
            for (const QChar c : lineBreak)
                *out++ = c;
            inLine = 0;
        }
        ++inLine;
        const auto value = static_cast<unsigned char>(bytes[i]);
        *out++ = QChar(digits[value >> 4]);
        *out++ = QChar(digits[value & 0x0F]);
        *out++ = QLatin1Char(' ');
    }
    return lines;
}

SendBytes CreateSendByteArray(const QString& pageText)
{
    QString text = pageText;
    // Removed wherever it stands, even inside a token, and only with a small x: "0X1B" stays whole
    // and is refused as a token.
    text.remove(QStringLiteral("0x"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList tokens = SplitText(TrimText(text), QLatin1Char(' '));
    // Runs of blanks leave empty tokens; the last one is kept, as it is empty only when
    // the whole page is.
    for (qsizetype i = tokens.size() - 2; i >= 0; --i) {
        // Going from the back keeps the positions still to be visited valid after a removal.
        if (tokens[i].isEmpty())
            tokens.removeAt(i);
    }

    SendBytes result;
    result.bytes.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const qint64 value = hexValue(tokens[i]);
        if (value < 0) {
            // The position counts from 0 and leaves out the empty tokens removed above. The bytes
            // read before the bad token stay in the result, so Ok() has to be asked before they
            // are used.
            result.badIndex = static_cast<int>(i);
            result.badToken = tokens[i];
            return result;
        }
        result.bytes.append(static_cast<char>(value & 0xFF));
    }
    return result;
}

QString TextToHex(const QString& text, int charactersPerLine)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString hex;
    hex.reserve(text.size() * 3);
    qsizetype index = 0;
    for (QChar c : text) {
        if (charactersPerLine > 0 && index > 0 && index % charactersPerLine == 0)
            hex += QStringLiteral("\r\n");
        ++index;
        const char16_t code = c.unicode();
        // As many digits as the code needs, two at the least.
        int shift = 12;
        // Leading zero digits are skipped down to the last two: 0x41 gives "41", 0x141 gives "141"
        // and 0x4E2D all four digits.
        while (shift > 4 && (code >> shift) == 0)
            shift -= 4;
        for (; shift >= 0; shift -= 4)
            hex += QChar(digits[(code >> shift) & 0x0F]);
        hex += QLatin1Char(' ');
    }
    return hex;
}

quint32 HexTokenValue(const QString& piece)
{
    quint32 value = 0;
    // Beyond eight digits the upper ones are shifted out: "123456789" gives 0x23456789.
    for (QChar c : TrimText(piece).toUpper())
        value = value * 16 + static_cast<quint32>(digitOf(c));
    return value;
}

QString HexToText(const QString& hexText)
{
    // An empty page stays empty instead of turning into a character 0 nobody typed.
    if (hexText.isEmpty())
        return {};
    QString text;
    // The mask keeps the low 16 bits, so "10041" gives the same character as "41".
    for (const QString& piece : SplitText(hexText, QLatin1Char(' ')))
        text.append(QChar(static_cast<char16_t>(HexTokenValue(piece) & 0xFFFF)));
    return text;
}

QByteArray ReadFileBytes(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    QByteArray bytes = file.readAll();
    // The error is written only on failure, so the caller's string should start out empty. A read
    // that breaks off still returns the bytes it got.
    if (error && file.error() != QFileDevice::NoError)
        *error = file.errorString();
    return bytes;
}

LoadedPage LoadPageFile(const QString& path, bool hexadecimal, QStringView lineBreak)
{
    LoadedPage page;
    const QByteArray bytes = ReadFileBytes(path, &page.error);
    if (!page.Ok())
        return page;
    if (hexadecimal) {
        page.text = BytesToHexLines(bytes, 16, lineBreak);
        return page;
    }
    const QStringList lines = linesOf(decodeTextFile(bytes));
    // Reserves room in advance to avoid repeated growth; the text may still end up shorter or
    // longer.
    page.text.reserve(bytes.size() + lines.size() * lineBreak.size());
    for (const QString& line : lines) {
        page.text += line;
        page.text += lineBreak;
    }
    return page;
}

ExchangeOutcome CommandConsole::CreatePrinter()
{
    if (link_.CreatePrinter(Library, link_.ActivePrinter.LibraryModel) != 0)
        return link_.LastOutcome();
    return {};
}

ExchangeOutcome CommandConsole::OpenOnDemand()
{
    if (PortOpen)
        return {};
    const int code = link_.OpenPort(Library, link_.ActivePrinter.PortString);
    // A port reported as already open is usable, so it is not a failure.
    if (code != 0 && code != PortAlreadyOpen)
        return link_.LastOutcome();
    PortOpen = true;
    return {};
}

ExchangeOutcome CommandConsole::Send()
{
    if (link_.WriteData(Library, SendBuffer) != 0)
        return link_.LastOutcome();
    return {};
}

QByteArray CommandConsole::ReadAnswer()
{
    QByteArray answer;
    // A stopped wait returns an empty answer without touching the port.
    if (!link_.Pause().Sleep(AnswerWaitMs)) // stopped while the printer answered
        return answer;
    link_.ReadData(Library, answer, ReadLength);
    return answer;
}

QByteArray CommandConsole::RepeatStep(bool readAnswer)
{
    // A failed write neither ends the repetition nor keeps the step from being counted.
    Send();
    ++LoopCount;
    return readAnswer ? ReadAnswer() : QByteArray();
}

QByteArray CommandConsole::ReadAndClose()
{
    QByteArray answer;
    const ReadOutcome outcome = ReadWithRetry(link_, Library, answer, ReadLength, ReadPauseMs, ReadTries);
    // Leaves just the bytes the read calls reported as received.
    answer.truncate(outcome.received);
    Close();
    return answer;
}

int CommandConsole::Close()
{
    // Cleared whatever the close returns, so the next OpenOnDemand tries to open again; if the
    // port did stay open, its "already open" case covers that.
    PortOpen = false;
    return link_.ClosePort(Library);
}

} // namespace ppu
