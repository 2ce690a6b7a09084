#include "ConnectionTest.h"

#include "FormContext.h"
#include "PrinterActions.h"

namespace ppu {

void TestConnection(FormContext& ctx, const QString& port)
{
    ppu::TestConnection(ctx.printer, port, [&ctx](int opened) {
        if (opened == 0)
            ctx.ShowInformation(ctx.Global("_ConnectOK"));
        else
            ctx.ShowLibraryError("_Err_OpenPort", opened);
    });
}

} // namespace ppu
