#pragma once

#include "ByteText.h"
#include "ParameterExchange.h"
#include "PrinterLink.h"

#include <QByteArray>
#include <QString>

namespace ppu {

// The command console's notations: a page of hexadecimal byte values becomes the bytes
// to send, a text page turns into the codes of its characters and back, and received
// bytes are shown as hexadecimal. Line breaks in page texts are carriage return and
// line feed.

// Two upper-case hexadecimal digits and a blank per byte: 0x41 0x0D give "41 0D ".
inline QString BytesToHex(const QByteArray& bytes)
{
    return HexDisplay(bytes);
}

// BytesToHex in lines of bytesPerLine bytes, each line but the last ending in its blank
// and the line break (CR LF unless given). The console shows files and answers this
// way: a large file shows at once, where one line of millions of characters takes the
// editor seconds to lay out. Read back, a line break separates like a blank, so the page
// sends the same bytes. The text is written once, in one pass: a page shows it with LF
// breaks as they are given, without replacing them afterwards.
QString BytesToHexLines(const QByteArray& bytes, int bytesPerLine = 16, QStringView lineBreak = u"\r\n");

// The bytes a hexadecimal page stands for, or the first token that is no byte value.
struct SendBytes {
    QByteArray bytes;
    int badIndex = -1; // position of the token that could not be read
    QString badToken;

    bool Ok() const { return badIndex < 0; }
    // The fixed text of the error box: "Command Error!", the position, "|", the token.
    QString ErrorText() const;
};

// Reads a hexadecimal page: every "0x" is dropped, line breaks and commas separate like
// blanks, each token is one to eight hexadecimal digits in either case and gives its
// low 8 bits ("1FF" is FF). "0x1B,0x40", "1B  40" and "1b" CR LF "40" all give 1B 40.
// An empty page is one empty token, which is no value.
SendBytes CreateSendByteArray(const QString& pageText);

// Each UTF-16 character code of the text in upper-case hexadecimal, at least two digits,
// and a blank: "AB" gives "41 42 ", a character above 0xFF more digits ("4E2D "). With
// charactersPerLine, a CR LF follows the blank after every so many characters, as
// BytesToHexLines does, so that a large page stays quick to show.
QString TextToHex(const QString& text, int charactersPerLine = 0);

// The value of a piece of hexadecimal text: trimmed and upper-cased, then each
// character counts as a digit, 0 for anything that is not one; the 32-bit value wraps.
quint32 HexTokenValue(const QString& piece);

// The text whose character codes the blank-separated pieces give, each modulo 65536;
// an empty piece (two blanks in a row) gives the character 0. An empty text stays empty.
QString HexToText(const QString& hexText);

// A file loaded into a console page.
struct LoadedPage {
    QString text;
    QString error; // why the file could not be read; empty when it was

    bool Ok() const { return error.isEmpty(); }
};

// The whole file as bytes.
QByteArray ReadFileBytes(const QString& path, QString* error = nullptr);

// A file as a page: in hexadecimal, BytesToHexLines of its bytes; as text, its lines joined
// by carriage return and line feed, with one after the last line, read as UTF-8 or
// UTF-16 when it starts with their byte-order mark and in the ANSI code page otherwise.
// A window that shows the page in an editor asks for LF breaks instead.
LoadedPage LoadPageFile(const QString& path, bool hexadecimal, QStringView lineBreak = u"\r\n");

// The console's traffic. It talks through the ESC library, whatever language the
// selected printer speaks, and keeps the port open across sends until a read on demand,
// the end of a repeated send or the end of the console closes it.
class CommandConsole {
public:
    static constexpr LibraryKind Library = LibraryKind::Esc;
    static constexpr int AnswerWaitMs = 100; // between a send and the read of its answer
    static constexpr int ReadPauseMs = 100;  // a read on demand: pause between tries
    static constexpr int ReadTries = 2;

    explicit CommandConsole(PrinterLink& link) : link_(link) {}

    // A repeated send needs a time between two sends of at least a millisecond: with 0
    // the repeat timer never fires, so nothing is sent (a printer fed as fast as the
    // port goes would print hundreds of receipts).
    static bool RepeatSends(int intervalMs) { return intervalMs >= 1; }

    bool PortOpen = false;
    int LoopCount = 0; // repeated sends since the console was shown
    QByteArray SendBuffer;
    int ReadLength = 256;

    // A fresh ESC printer for the selected printer's model; how the make ended.
    ExchangeOutcome CreatePrinter();
    // Opens the port unless it is open; an "already open" answer counts as open. Ok
    // when the port is open afterwards, else the failed open.
    ExchangeOutcome OpenOnDemand();
    // One write of SendBuffer; how it ended.
    ExchangeOutcome Send();
    // Waits for the answer, then one read of up to ReadLength bytes (the result kept).
    QByteArray ReadAnswer();
    // One step of a repeated send: the write (its result not looked at), the count, and
    // the answer when asked for.
    QByteArray RepeatStep(bool readAnswer);
    // A read on demand: up to ReadLength bytes over two tries (the result kept), then the
    // port is closed.
    QByteArray ReadAndClose();
    // Closes the port; the result of the close.
    int Close();

private:
    PrinterLink& link_;
};

} // namespace ppu
