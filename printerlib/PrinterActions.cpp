/*
 * Runs short printer jobs: a connection test, the configuration page, a firmware update request
 * and a query of the printed length. Apart from the connection test, they open the port through an
 * ActionPort and write one command; an early stop is returned as a stage and a code. Open, write
 * and read results also go to ActivePrinter.LastResult as they come, so it holds the one of the
 * latest step.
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
    // The literal form keeps the zero bytes, at which a plain C string would end.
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

int TestConnection(PrinterLink& link, const QString& port,
                   const std::function<void(int openResult)>& whileOpen)
{
    const int opened = link.OpenPort(port);
    link.ActivePrinter.LastResult = opened;
    // Runs before the close and also after a failed open, so the callback has to look at the code
    // it is given.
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

// Opens the dispatched library's port for a one-shot action, the result kept.
struct ActionPort {
    explicit ActionPort(PrinterLink& link) : session(link, link.DispatchedLibrary())
    {
        link.ActivePrinter.LastResult = session.OpenResult();
    }
    PortSession session;
};

ActionResult Stopped(ActionStage stage, int code)
{
    return {stage, code};
}

ActionResult WriteOnly(PrinterLink& link, const QByteArray& command)
{
    ActionPort port(link);
    if (!port.session.IsOpen())
        return Stopped(ActionStage::Open, port.session.OpenResult());
    // The write's result is kept in LastResult only; the caller gets the default outcome whatever
    // it was.
    link.ActivePrinter.LastResult = port.session.Write(command);
    return {};
}

} // namespace

ActionResult PrintConfigurationPage(PrinterLink& link)
{
    return WriteOnly(link, PrinterCommands::SelfTest(link.ActivePrinter.ProtocolKind));
}

ActionResult RequestFirmwareUpdate(PrinterLink& link)
{
    return WriteOnly(link, PrinterCommands::FirmwareUpdate());
}

PrintedLength QueryPrintedLength(PrinterLink& link)
{
    PrintedLength length;
    ActionPort port(link);
    if (!port.session.IsOpen()) {
        length.result = Stopped(ActionStage::Open, port.session.OpenResult());
        return length;
    }
    int code = port.session.Write(PrinterCommands::PrintLengthQuery());
    link.ActivePrinter.LastResult = code;
    if (code != 0) {
        length.result = Stopped(ActionStage::Write, code);
        return length;
    }
    // The printer gets a short time to answer before the single read below.
    link.Pause().Sleep(20);
    QByteArray answer;
    code = port.session.Read(answer, 4);
    link.ActivePrinter.LastResult = code;
    if (code != 0) {
        length.result = Stopped(ActionStage::Read, code);
        return length;
    }
    // A read can succeed without bytes; a stage of its own with code 0 tells that apart from a
    // failed read.
    if (answer.isEmpty()) {
        length.result = Stopped(ActionStage::NoAnswer, 0);
        return length;
    }
    // The low byte comes first: 10 27 00 00 gives 0x2710, which is 10000. A shorter answer fills
    // only the low bytes. Without the unsigned char cast, a byte above 7F could be sign-extended
    // and set all the higher bits.
    for (int i = 0; i < 4 && i < answer.size(); ++i)
        length.count |= static_cast<quint32>(static_cast<unsigned char>(answer[i])) << (8 * i);
    return length;
}

} // namespace ppu
