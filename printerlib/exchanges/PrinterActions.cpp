/*
 * Runs short printer actions over a link and reports how they ended. The configuration page, the
 * firmware update request and the length query each open a PortSession for the dispatched library
 * and send one command; only the length query then reads an answer. The connection test opens and
 * closes the port on the link directly and leaves anything done in between to its callback.
 */
#include "PrinterActions.h"

#include "AnsiCodePage.h"
#include "Services.h"

namespace ppu {

namespace PrinterCommands {

QByteArray SelfTest(ProtocolKind kind)
{
    if (kind == ProtocolKind::Tspl)
        return AnsiCodePage::Encode(QStringLiteral("SELFTEST\r\n"));
    // The literal macro takes its length from the array, so the zero bytes inside are kept; a
    // QByteArray built from a plain char pointer would end after four bytes.
    return QByteArrayLiteral("\x1D\x28\x41\x02\x00\x00\x02");
}

QByteArray PrintLengthQuery()
{
    return QByteArrayLiteral("\x1D\x67\x32\x00\x14\x00");
}

QByteArray FirmwareUpdate()
{
    return QByteArrayLiteral("\x1D\x75\x55\xAA");
}

} // namespace PrinterCommands

ExchangeOutcome TestConnection(PrinterLink& link, const QString& port,
                               const std::function<void(const ExchangeOutcome& opened)>& whileOpen)
{
    link.OpenPort(port);
    // Copied before the callback and the close, so the caller gets the outcome of the open
    // whatever those two do to the link.
    const ExchangeOutcome opened = link.LastOutcome();
    if (whileOpen)
        whileOpen(opened);
    link.ClosePort();
    return opened;
}

int CreatePrinterForTest(PrinterLink& link, const QString& printerName)
{
    QString model = link.Catalogue().ModelOf(printerName);
    if (model.isEmpty())
        model = link.Catalogue().DefaultModel(ModelCatalogue::DefaultModelUse::ConnectionTest);
    return link.CreatePrinter(model);
}

namespace {

// A command the printer only takes: the port's open and the write are the outcome.
ExchangeOutcome WriteOnly(PrinterLink& link, const QByteArray& command)
{
    PortSession port(link, link.DispatchedLibrary());
    if (!port.IsOpen())
        return port.OpenOutcome();
    port.Write(command);
    return link.LastOutcome();
}

} // namespace

ExchangeOutcome PrintConfigurationPage(PrinterLink& link)
{
    return WriteOnly(link, PrinterCommands::SelfTest(link.ActivePrinter.ProtocolKind));
}

ExchangeOutcome RequestFirmwareUpdate(PrinterLink& link)
{
    return WriteOnly(link, PrinterCommands::FirmwareUpdate());
}

QString PrintedLengthCodeText(const ExchangeOutcome& outcome)
{
    // Outcomes of other steps, such as a missing answer, give an empty text.
    if (outcome.step != ExchangeStep::Write && outcome.step != ExchangeStep::Read)
        return {};
    return QStringLiteral("Error Code:") + QString::number(outcome.code);
}

PrintedLength QueryPrintedLength(PrinterLink& link)
{
    PrintedLength length;
    PortSession port(link, link.DispatchedLibrary());
    if (!port.IsOpen()) {
        length.result = port.OpenOutcome();
        return length;
    }
    if (port.Write(PrinterCommands::PrintLengthQuery()) != 0) {
        length.result = link.LastOutcome();
        return length;
    }
    link.Pause().Sleep(20);
    QByteArray answer;
    if (port.Read(answer, 4) != 0) {
        length.result = link.LastOutcome();
        return length;
    }
    if (answer.isEmpty()) {
        length.result = ExchangeOutcome::Failure(ExchangeStep::NoAnswer);
        return length;
    }
    // Low byte first: 10 27 00 00 (hex) gives 0x2710, which is 10000. A shorter answer fills only
    // the low bytes.
    for (int i = 0; i < 4 && i < answer.size(); ++i)
        length.count |= static_cast<quint32>(static_cast<unsigned char>(answer[i])) << (8 * i);
    return length;
}

} // namespace ppu
