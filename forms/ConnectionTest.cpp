/*
 * Hands the port to the printer actions and turns the outcome of opening it into one message box.
 */
#include "ConnectionTest.h"

#include "FormContext.h"
#include "PrinterActions.h"

namespace ppu {

void TestConnection(FormContext& ctx, const QString& port)
{
    ppu::TestConnection(ctx.printer, port, [&ctx](const ExchangeOutcome& opened) {
        if (opened.Ok())
            ctx.ShowInformation(ctx.Global("_ConnectOK"));
        else
            ctx.ShowOutcome(opened);
    });
}

} // namespace ppu
