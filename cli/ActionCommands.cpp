// The main window's own printer exchanges: connection test, configuration page, printed
// length, firmware-update request.
#include "CliSession.h"
#include "Commands.h"
#include "PrinterActions.h"

#include <QJsonObject>

namespace ppu::cli {
namespace {

// Declares no options, so ParseArguments refuses one that is given. FailOutcome throws, which is
// why the result can state "connected" as a constant true: the line is reached only after
// TestConnection succeeded.
int test(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    PrinterLink& link = session.link;
    const ExchangeOutcome opened = TestConnection(link, link.ActivePrinter.PortString, {});
    if (!opened.Ok())
        session.FailOutcome(opened);
    session.Print(QJsonObject{{"printer", link.ActivePrinter.PrinterName},
                              {"port", link.ActivePrinter.PortString},
                              {"connected", true}},
                  {session.Text("_ConnectOK")});
    return Success;
}

// Shared tail of configPage and firmwareRequest: runs the given action on the session's link and
// turns its outcome into a CliFailure or the "sent" message. The JSON result is a plain 0 because
// a failed action has already thrown by then.
int writeOnly(CliSession& session, ExchangeOutcome (*action)(PrinterLink&))
{
    const ExchangeOutcome result = action(session.link);
    if (!result.Ok())
        session.FailOutcome(result);
    session.Print(QJsonObject{{"result", 0}}, {session.Text("Cli_Sent")});
    return Success;
}

int configPage(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    return writeOnly(session, PrintConfigurationPage);
}

int firmwareRequest(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {}, {QStringLiteral("yes")});
    // After the request the printer takes the next bytes as firmware, and only the update
    // tool sends them: as in the main window, nothing is sent without the tool, and the
    // technician confirms first (a script with --yes).
    const QString tool = session.env.FirmwareToolPath();
    // Tested before --yes is looked at, so the flag skips the question but not the need for the
    // tool.
    if (!session.env.FirmwareToolPresent())
        session.Fail(Failed, session.Text("FormMain_Mobile_ErrNoUpdateTool", {tool}));
    // Without --yes there must be a terminal to ask on, or the request is refused unasked. A reply
    // other than y or yes ends with exit 1 before writeOnly is reached.
    if (!parsed.options.contains(QStringLiteral("yes"))) {
        if (!session.CanAsk())
            session.Fail(Failed, session.Text("Cli_Err_FirmwareNeedsYes"));
        if (!session.Ask(session.Text("FormMain_Mobile_AskFirmwareUpdate")))
            session.Fail(Failed, session.Text("Cli_Err_NotConfirmed"));
    }
    return writeOnly(session, RequestFirmwareUpdate);
}

int printLength(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const PrintedLength length = QueryPrintedLength(session.link);
    if (!length.result.Ok()) {
        // A failure with a text of its own exits with 4. An empty text hands over to FailOutcome,
        // which picks the code from the step, for example 3 when the port did not open.
        const QString codeText = PrintedLengthCodeText(length.result);
        if (!codeText.isEmpty())
            session.Fail(PrinterFailed, codeText);
        session.FailOutcome(length.result);
    }
    // Taken from the text store directly, since this template marks its place with "{1}" while
    // Text() fills "%1". A text without the mark is printed unchanged; the 3 below is the length
    // of the mark.
    QString message = session.texts.TextOf(QStringLiteral("FormMain_Mobile_Button1MSG"));
    const qsizetype at = message.indexOf(QStringLiteral("{1}"));
    if (at >= 0)
        message.replace(at, 3, QString::number(length.Shown()));
    session.Print(QJsonObject{{"count", static_cast<qint64>(length.count)},
                              {"shown", static_cast<qint64>(length.Shown())}},
                  {message});
    return Success;
}

} // namespace

// The entries for test and firmware-request name no feature, so they are not tied to what a model
// is offered. The other two are, and take their command word from that same feature.
std::vector<Command> ActionCommands()
{
    return {
        {{QStringLiteral("test")},
         "",
         "connection test",
         "Opens the printer's port and closes it again; fails when the port cannot be opened.",
         true,
         test},
        {{FeatureWord(PrinterFeature::ConfigPage)},
         "",
         "print the configuration page",
         "Asks the printer to print its configuration page.",
         true,
         configPage,
         PrinterFeature::ConfigPage},
        {{FeatureWord(PrinterFeature::PrintLength)},
         "",
         "the printed length",
         "Asks the printer how much it has printed and shows it as the utility does.",
         true,
         printLength,
         PrinterFeature::PrintLength},
        {{QStringLiteral("firmware-request")},
         "[--yes]",
         "put the printer into firmware-update mode",
         "Sends the firmware-update request, as the main window does: only when the update tool "
         "(FWUpdate/Dfu Update Tool beside the program) is there, since the printer then takes whatever "
         "it receives next as firmware, and only after a confirmation: the question is asked on the "
         "terminal, and a script without a terminal gives --yes (without it the request is refused and "
         "nothing is sent). The update itself is done by the update tool.",
         true,
         firmwareRequest},
    };
}

} // namespace ppu::cli
