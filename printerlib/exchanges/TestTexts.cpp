/*
 * Turns typed text into printer jobs, encodes them in the ANSI code page and sends them through a
 * port session. Both print functions follow the same path: open the port, let CheckedJob vet and
 * encode the text, then write the resulting byte arrays in order. Encoding the whole job before
 * the first write means that a refused text leaves the printer untouched. Early exits return a
 * result made by Refused or Stopped and leave the closing to the session.
 */
#include "TestTexts.h"

#include "ByteText.h"

namespace ppu {

namespace TestTexts {

QString PlainJob(ProtocolKind kind, const QString& text)
{
    switch (kind) {
    case ProtocolKind::Cpcl:
        return text + QStringLiteral("\r\n");
    case ProtocolKind::Zpl:
        return QStringLiteral("^XA\r\n^FO0,0^AE^FD") + text + QStringLiteral("^FS\r\n^XZ\r\n");
    default:
        return text + QLatin1Char('\n');
    }
}

QString SizeLine(const QString& width, const QString& height)
{
    return QStringLiteral("SIZE ") + TrimText(width) + QStringLiteral(" mm,") + TrimText(height) +
           QStringLiteral(" mm\r\n");
}

QString TextLine(int index, const QString& line)
{
    QString command = QStringLiteral("TEXT {0},{1},\"3\",0,1,1,\"{2}\"");
    // The placeholders are filled in order, so a line that itself holds "{0}" stays as typed.
    command.replace(QStringLiteral("{0}"), QStringLiteral("10"), Qt::CaseInsensitive);
    // Lines are 54 dots apart: index 0 gives y 10, index 1 gives 64, index 2 gives 118.
    command.replace(QStringLiteral("{1}"), QString::number(10 + 54 * index), Qt::CaseInsensitive);
    command.replace(QStringLiteral("{2}"), line, Qt::CaseInsensitive);
    return command + QStringLiteral("\r\n");
}

QStringList LabelJob(const QString& text, const QString& width, const QString& height)
{
    QStringList writes{QStringLiteral("CLS\r\n"), SizeLine(width, height)};
    QString lines = text;
    // Reduced to a single character so that the split can work on it: "A\r\nB" becomes "A\nB" and
    // yields two TEXT commands.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int index = 0;
    for (const QString& line : SplitText(lines, QLatin1Char('\n')))
        writes.append(TextLine(index++, line));
    writes.append(QStringLiteral("PRINT 1\r\n"));
    return writes;
}

bool IsBlank(const QString& text)
{
    return TrimText(text).isEmpty();
}

} // namespace TestTexts

EncodedJob EncodeJob(const QStringList& writes)
{
    EncodedJob job;
    for (const QString& write : writes) {
        AnsiCodePage::Encoded encoded = AnsiCodePage::EncodeChecked(write);
        if (!encoded.Ok()) {
            // Drops what was encoded so far: a job is either complete or empty with the failed
            // character named, never cut short.
            job.writes.clear();
            job.failed = encoded.failed;
            return job;
        }
        job.writes.append(std::move(encoded.bytes));
    }
    return job;
}

namespace {

// The outcome keeps its default, so it is the refusal that makes Ok() false.
TestTextResult Refused(TestTextResult::Refusal refusal, const QString& character = {})
{
    TestTextResult result;
    result.refusal = refusal;
    result.character = character;
    return result;
}

// The refusal stays None here, so the caller finds the cause in the outcome.
TestTextResult Stopped(const ExchangeOutcome& outcome)
{
    TestTextResult result;
    result.outcome = outcome;
    return result;
}

// The checks every test text makes once the port is open: something typed, and every
// character of it in the code page. The port session closes the port when they fail.
bool CheckedJob(const QString& text, const QStringList& writes, EncodedJob& job, TestTextResult& stop)
{
    if (TestTexts::IsBlank(text)) {
        stop = Refused(TestTextResult::Refusal::Blank);
        return false;
    }
    // The commands are encoded along with the text, so for a label the width and height texts must
    // fit the code page too.
    job = EncodeJob(writes);
    if (!job.Ok()) {
        stop = Refused(TestTextResult::Refusal::Unencodable, job.failed);
        return false;
    }
    return true;
}

} // namespace

TestTextResult PrintPlainTestText(PrinterLink& link, const QString& text)
{
    // A fresh printer for the model; the open tells whether it could be made.
    link.CreatePrinter(link.ActivePrinter.LibraryModel);
    PortSession port(link, link.DispatchedLibrary(), PortSession::OpenRule::AlreadyOpenIsOpen);
    if (!port.IsOpen())
        return Stopped(port.OpenOutcome());

    EncodedJob job;
    TestTextResult stop;
    if (!CheckedJob(text, {TestTexts::PlainJob(link.ActivePrinter.ProtocolKind, text)}, job, stop))
        return stop;
    // One text went into CheckedJob and it succeeded, so there is exactly one write and front() is
    // valid.
    if (port.Write(job.writes.front()) != 0)
        return Stopped(link.LastOutcome());
    port.Close();
    return {};
}

TestTextResult PrintLabelTestText(PrinterLink& link, const QString& text, const QString& width,
                                  const QString& height)
{
    PortSession port(link, LibraryKind::Tspl, PortSession::OpenRule::AlreadyOpenIsOpen);
    if (!port.IsOpen())
        return Stopped(port.OpenOutcome());

    EncodedJob job;
    TestTextResult stop;
    if (!CheckedJob(text, TestTexts::LabelJob(text, width, height), job, stop))
        return stop;
    // For "A\r\nB" the writes are CLS, SIZE, TEXT, TEXT and PRINT, so the results at index 0 and 4
    // are looked at and those at 1 to 3 are passed over.
    for (qsizetype i = 0; i < job.writes.size(); ++i) {
        const int written = port.Write(job.writes[i]);
        // A failed CLS stops the label; the printer tells about the others by the PRINT.
        const bool checked = i == 0 || i == job.writes.size() - 1;
        if (checked && written != 0)
            return Stopped(link.LastOutcome());
    }
    port.Close();
    return {};
}

} // namespace ppu
