#include "ConnectionTest.h"

#include "FormContext.h"

namespace ppu {

void TestConnection(FormContext& ctx, const QString& port)
{
    PrinterLink& printer = ctx.printer;
    const int code = printer.OpenPort(port);
    printer.ActivePrinter.LastResult = code;
    if (code == 0)
        ctx.messages.Information(ctx.texts.Global(QStringLiteral("_MSG_Title_Message")),
                                 ctx.texts.Global(QStringLiteral("_ConnectOK")));
    else
        printer.ShowLibraryError(QStringLiteral("_Err_OpenPort"), code);
    printer.ClosePort();
}

} // namespace ppu
