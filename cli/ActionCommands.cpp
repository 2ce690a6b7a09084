// The main window's own printer exchanges: connection test, configuration page, printed
// length, firmware-update request.
#include "CliSession.h"
#include "Commands.h"
#include "PrinterActions.h"

#include <QJsonObject>

namespace ppu::cli {
namespace {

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
    session.RequireFeature(QStringLiteral("config-page"));
    return writeOnly(session, PrintConfigurationPage);
}

int firmwareRequest(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    return writeOnly(session, RequestFirmwareUpdate);
}

int printLength(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    session.RequireFeature(QStringLiteral("print-length"));
    const PrintedLength length = QueryPrintedLength(session.link);
    if (!length.result.Ok())
        session.FailOutcome(length.result);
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

std::vector<Command> ActionCommands()
{
    return {
        {{QStringLiteral("test")},
         "",
         "connection test",
         "Opens the printer's port and closes it again; fails when the port cannot be opened.",
         true,
         test},
        {{QStringLiteral("config-page")},
         "",
         "print the configuration page",
         "Asks the printer to print its configuration page.",
         true,
         configPage},
        {{QStringLiteral("print-length")},
         "",
         "the printed length",
         "Asks the printer how much it has printed and shows it as the utility does.",
         true,
         printLength},
        {{QStringLiteral("firmware-request")},
         "",
         "put the printer into firmware-update mode",
         "Sends the firmware-update request. The update itself is done by the update tool.",
         true,
         firmwareRequest},
    };
}

} // namespace ppu::cli
