// The test tools: test texts, the code page, the command console's send and read.
#include "ByteText.h"
#include "CliSession.h"
#include "CodePageCommands.h"
#include "CodePageTables.h"
#include "Commands.h"
#include "ConsoleCommands.h"
#include "ConversionError.h"
#include "NumericInput.h"
#include "TestTexts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>

namespace ppu::cli {
namespace {

// A text typed on the command line, with CR LF between its lines as the dialogs send them.
QString crLfLines(QString text)
{
    // Folding CR LF to LF first keeps line ends that are already complete from being doubled.
    // "a\r\nb\nc" becomes "a\nb\nc" here and "a\r\nb\r\nc" after the next step; without this one
    // the first break would come out as CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// A number given on the command line: text that is no whole number is a usage failure,
// a number outside the limits a refused value; either message starts with `name`.
int checkedNumber(CliSession& session, const QString& name, const QString& text, const NumericRule& rule)
{
    const QString prefix = name + QStringLiteral(": ");
    int value = 0;
    try {
        // Two different failures end up in the handler below. Digits too large to convert, which
        // IsWholeNumber still accepts, are reported as out of range with status Failed; anything
        // else, such as "abc", is a UsageError carrying the conversion's own message.
        value = DecimalOrThrow(text);
    } catch (const ConversionError& e) {
        // A number too large for any count is out of range, like any other too large.
        if (IsWholeNumber(text))
            session.Fail(Failed,
                         prefix + session.Text("_Err_OutOfRange",
                                               {text.trimmed(),
                                                QStringLiteral("%1-%2").arg(rule.lower).arg(rule.upper)}));
        session.Fail(UsageError, prefix + e.Describe(session.texts), e.Key());
    }
    try {
        // The limits are checked on the text, after it is known to convert. With the rule of
        // readCount, "0" converts but lies below 1, so it ends here as Failed and not as a usage
        // error.
        RequireWithinLimits(text, rule);
    } catch (const ConversionError& e) {
        session.Fail(Failed, prefix + e.Describe(session.texts), e.Key());
    }
    return value;
}

// A label size option in millimetres, 30 unless given.
QString labelSize(CliSession& session, const ParsedArguments& parsed, const QString& option,
                  const NumericRule& rule)
{
    // The default goes in as text so that it passes the same check as a typed size. The trimmed
    // text is returned because the print function takes sizes as text and the caller's toInt() for
    // the JSON must read exactly what was checked.
    const QString text = parsed.options.value(option, QString::number(TestTexts::DefaultLabelSize)).trimmed();
    checkedNumber(session, QStringLiteral("--") + option, text, rule);
    return text;
}

int printText(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed =
        ParseArguments(session, arguments, {QStringLiteral("width"), QStringLiteral("height")});
    const QString text = crLfLines(SingleArgument(session, parsed, "TEXT"));
    PrinterLink& link = session.link;
    const bool label = link.ActivePrinter.ProtocolKind == ProtocolKind::Tspl;
    // One of the two options is enough to count as sized. A size given for a printer of another
    // language is refused before anything is sent, because only the label job has a place for it.
    const bool sized =
        parsed.options.contains(QStringLiteral("width")) || parsed.options.contains(QStringLiteral("height"));
    if (!label && sized)
        session.Fail(UsageError, session.Text("Cli_Err_LabelSizeOnly", {link.ActivePrinter.PrinterName}));

    QJsonObject json{{"printer", link.ActivePrinter.PrinterName},
                     {"language", LanguageName(link.ActivePrinter.ProtocolKind)}};
    TestTextResult result;
    // The width limit comes from the catalogue's paper width for the selected printer, so the same
    // --width can pass on one model and be refused on another.
    if (label) {
        // The label dialog's limits.
        const LabelSizeRules rules =
            LabelSizeRulesFor(session.catalogue.PaperWidthOf(link.ActivePrinter.PrinterName).toInt());
        // Both sizes are checked before the job is printed; a bad height therefore stops the
        // command even when the width was good. An option left out is filled in on its own, so
        // --width 50 alone gives a label of 50 by 30.
        const QString w = labelSize(session, parsed, QStringLiteral("width"), rules.width);
        const QString h = labelSize(session, parsed, QStringLiteral("height"), rules.height);
        result = PrintLabelTestText(link, text, w, h);
        json.insert("job", "label");
        json.insert("width", w.toInt());
        json.insert("height", h.toInt());
        // Every write but CLS, SIZE and PRINT is one text line.
        json.insert("lines", static_cast<int>(TestTexts::LabelJob(text, w, h).size()) - 3);
    } else {
        result = PrintPlainTestText(link, text);
        json.insert("job", "plain");
    }

    using Refusal = TestTextResult::Refusal;
    // The refusal is looked at before the outcome, since a refused text has to be reported as such
    // and not as a port result. The first two cases need no break because Fail does not return; it
    // leaves by an exception that main turns into the exit status.
    switch (result.refusal) {
    case Refusal::Blank:
        session.Fail(Failed, session.Text("_Err_ImportNull"));
    case Refusal::Unencodable:
        session.Fail(Failed, CharacterRefusedText(session.texts, result.character));
    case Refusal::None:
        break;
    }
    if (!result.outcome.Ok())
        session.FailOutcome(result.outcome);
    session.Print(json, {session.Text("Cli_Sent")});
    return Success;
}

int codepage(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    // More than one name is an error, so a name that contains a blank must be quoted on the
    // command line to arrive as one argument.
    if (parsed.plain.size() > 1)
        session.Fail(UsageError, session.Text("Cli_Err_ExtraArgument", {parsed.plain[1]}));
    PrinterLink& link = session.link;
    const QString& printer = link.ActivePrinter.PrinterName;
    // The names the dialog offers this printer.
    const QStringList offered = CodePageNamesOffered(session.catalogue, printer);
    // Listing the names needs only the catalogue. It returns before a port is opened, so it works
    // with the printer switched off.
    if (parsed.plain.isEmpty()) {
        session.Print(QJsonObject{{"printer", printer}, {"offered", QJsonArray::fromStringList(offered)}},
                      offered);
        return Success;
    }

    // The name as the list spells it; a name typed in other letter case is that name.
    const QString typed = parsed.plain.front();
    // An exact spelling wins over one that differs in letter case, whatever their order in the
    // list. Only when there is none does the loop below take the first name that matches without
    // regard to case. From here on the list's spelling is used for the lookup, the command and the
    // output.
    QString selected = offered.contains(typed) ? typed : QString();
    for (qsizetype i = 0; selected.isEmpty() && i < offered.size(); ++i) {
        if (SameIgnoringCase(offered[i], typed))
            selected = offered[i];
    }
    if (selected.isEmpty())
        session.Fail(Failed, session.Text("Cli_Err_NotAnItem", {FeatureWord(PrinterFeature::CodePage), typed,
                                                                offered.join(QStringLiteral(" | "))}));

    const int number = CodePageLookup(selected, QString()).toInt();
    // The command bytes are built before the port is opened, so a name with a character that
    // cannot be encoded fails without touching the printer.
    const AnsiCodePage::Encoded command =
        CodePageCommands::Command(session.catalogue, printer, selected, number);
    if (!command.Ok())
        session.Fail(Failed, CharacterRefusedText(session.texts, command.failed));
    const LibraryKind library = link.DispatchedLibrary();
    PortSession port(link, library);
    if (!port.IsOpen())
        session.FailOutcome(port.OpenOutcome());
    // Write returns zero on success. Any other value only says that it failed; the reason is
    // fetched from the link, which keeps the last outcome.
    if (port.Write(command.bytes) != 0)
        session.FailOutcome(link.LastOutcome());
    // The port is closed before success is printed, so it is free again by the time the user or a
    // script sees the message.
    port.Close();
    session.Print(QJsonObject{{"printer", printer},
                              {"codePage", selected},
                              {"number", number},
                              {"sent", BytesToHex(command.bytes).trimmed()}},
                  {session.Text("_ParaSet_OK")});
    return Success;
}

// A byte count to read: a whole number from 1 to 1 MiB.
int readCount(CliSession& session, const QString& name, const QString& text)
{
    // The upper limit 1 << 20 is 1048576. That count is still accepted and 1048577 is refused as
    // Failed, while "64k" is no whole number and ends as a usage error.
    NumericRule rule;
    rule.lower = 1;
    rule.upper = 1 << 20;
    return checkedNumber(session, name, text, rule);
}

// The console's ESC printer made and its port opened, as the console does on its first send.
void openConsole(CliSession& session, CommandConsole& console)
{
    // The printer must exist before its port can be opened, so the order is fixed. Either failure
    // leaves through FailOutcome, and callers may take the port as open once this function
    // returns.
    if (const ExchangeOutcome made = console.CreatePrinter(); !made.Ok())
        session.FailOutcome(made);
    if (const ExchangeOutcome opened = console.OpenOnDemand(); !opened.Ok())
        session.FailOutcome(opened);
}

// "received" counts bytes, not hexadecimal digits: an answer of 1B 40 gives 2. An empty answer
// gives 0 with an empty string, which the read command prints as a normal result.
QJsonObject answerJson(const QByteArray& answer)
{
    return {{"received", static_cast<int>(answer.size())}, {"answer", BytesToHex(answer).trimmed()}};
}

// BytesToHexLines puts CR LF between its lines. They are split here because Print takes a list
// with one entry for each line of output.
QStringList answerLines(const QByteArray& answer)
{
    return BytesToHexLines(answer).split(QStringLiteral("\r\n"));
}

// The tokens and the read count are both checked before the console is created, so bad input
// leaves the printer untouched. Only then is the port opened, the bytes sent and, on request, an
// answer read over the same open port.
int console(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {QStringLiteral("read")});
    // Several arguments are allowed here, unlike in commands that use SingleArgument. They are
    // joined with blanks, so "1B 40" as one argument and 1B 40 as two give the same bytes.
    RequireArguments(session, parsed, "HEX");
    // The arguments are one hexadecimal page: a token that is no byte value sends nothing.
    const SendBytes bytes = CreateSendByteArray(parsed.plain.join(QLatin1Char(' ')));
    if (!bytes.Ok())
        session.Fail(UsageError, bytes.ErrorText());
    const bool read = parsed.options.contains(QStringLiteral("read"));
    // The count is parsed only when --read was given. Without the option its value would be an
    // empty text, which is no number, and a plain send would fail.
    const int readLength =
        read ? readCount(session, QStringLiteral("--read"), parsed.options.value(QStringLiteral("read"))) : 0;

    PrinterLink& link = session.link;
    CommandConsole console(link);
    // The guard runs on every way out, including the exceptions thrown by Fail and FailOutcome. It
    // tests PortOpen because the console may fail before its port is open. It is declared after
    // the console, so it runs while the console still exists.
    const auto closing = qScopeGuard([&] {
        if (console.PortOpen)
            console.Close();
    });
    openConsole(session, console);
    // Send takes no arguments; it works on SendBuffer, which must therefore be filled first.
    // ReadLength plays the same part for the read further down.
    console.SendBuffer = bytes.bytes;
    if (const ExchangeOutcome sent = console.Send(); !sent.Ok())
        session.FailOutcome(sent);

    QJsonObject json{{"sent", BytesToHex(bytes.bytes).trimmed()},
                     {"bytes", static_cast<int>(bytes.bytes.size())}};
    QStringList lines{session.Text("Cli_Sent")};
    if (read) {
        console.ReadLength = readLength;
        const QByteArray answer = console.ReadAnswer();
        // Silence is a failure here because the user asked for an answer, although the bytes have
        // already gone out. The read command treats the same case as success.
        if (answer.isEmpty())
            session.Fail(PrinterFailed, session.Text("_Err_ReadData"));
        const QJsonObject received = answerJson(answer);
        // The members of the answer are added to the object that already holds "sent" and "bytes",
        // so a script gets one document for the whole exchange. In the text output the answer's
        // lines replace the "sent" message.
        for (auto it = received.begin(); it != received.end(); ++it)
            json.insert(it.key(), it.value());
        lines = answerLines(answer);
    }
    session.Print(json, lines);
    return Success;
}

int read(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const int count = readCount(session, QStringLiteral("N"), SingleArgument(session, parsed, "N"));
    CommandConsole console(session.link);
    openConsole(session, console);
    // The length has to be set before the read call, which takes no count of its own.
    console.ReadLength = count;
    // A read on demand closes the port, as the console's Read button does.
    const QByteArray answer = console.ReadAndClose();
    // An empty answer still prints a document and returns Success; only the text output swaps the
    // hexadecimal lines for a message saying that nothing came.
    session.Print(answerJson(answer),
                  answer.isEmpty() ? QStringList{session.Text("Cli_NothingReceived")} : answerLines(answer));
    return Success;
}

} // namespace

// Each entry lists the command words, usage, summary, help, whether a printer is needed, the
// function to run and, optionally, a feature. main selects the printer before it calls the
// function, so the functions above can use ActivePrinter at once. "read" names no feature, and
// main then skips the feature check.
std::vector<Command> TestToolCommands()
{
    return {
        {{FeatureWord(PrinterFeature::PrintText)},
         "TEXT [--width MM --height MM]",
         "print a test text",
         "Prints TEXT as the test text dialogs do: on a TSPL printer a label of --width by --height "
         "millimetres "
         "(30 by 30 unless given; the width from 10 to the printer's paper width, the height from 10 to 210) "
         "with "
         "one text line per line of TEXT; on every other printer the text in the smallest job of its "
         "language. "
         "The text goes in the code page of command texts; a character it cannot hold is refused and nothing "
         "is sent.\n\nJSON: {printer, language, job: \"plain\"|\"label\", width, height, lines}",
         true,
         printText,
         PrinterFeature::PrintText},
        {{FeatureWord(PrinterFeature::CodePage)},
         "[NAME]",
         "set the printer's code page",
         "Sets the printer's character code page to NAME, one of the names the code page dialog offers this "
         "printer (letter case does not matter): ESC t with the page's number, or for CPCL printers a "
         "COUNTRY "
         "job with the name. Without NAME, lists the names offered.\n\n"
         "JSON: {printer, codePage, number, sent (the bytes in hexadecimal)}; without NAME {printer, "
         "offered}",
         true,
         codepage,
         PrinterFeature::CodePage},
        {{FeatureWord(PrinterFeature::CommandTest)},
         "HEX... [--read N]",
         "send bytes, optionally read the answer",
         "Sends the bytes written in hexadecimal as the command console does: \"1B 40\", \"0x1B,0x40\" and "
         "\"1b\" \"40\" all send 1B 40 (blanks, commas and separate arguments split the bytes; every token "
         "is "
         "one to eight digits and gives its low byte). It talks through the ESC library, whatever language "
         "the "
         "printer speaks. A token that is no hexadecimal number is "
         "refused with \"Command Error!\", its position and the token, and nothing is sent. With --read N, "
         "waits 100 ms and reads up to N bytes of answer; no answer is a failure.\n\n"
         "JSON: {sent, bytes, received, answer} (received and answer with --read)",
         true,
         console,
         PrinterFeature::CommandTest},
        {{QStringLiteral("read")},
         "N",
         "read what the printer sends",
         "Reads up to N bytes the printer has sent (two tries 100 ms apart), as the console's Read button "
         "does, and shows them in hexadecimal. Nothing received is not a failure.\n\nJSON: {received, "
         "answer}",
         true,
         read},
    };
}

} // namespace ppu::cli
