#include "FormBlock.h"

namespace ppu {

FormBlockRead ReadFormBlock(PrinterLink& link, const FormSchema& schema)
{
    FormBlockRead read;
    if (schema.blockRead == BlockRead::Exchange) {
        static_cast<BlockExchangeResult&>(read) = ReadParameterBlock(link, schema.library);
        return read;
    }
    const auto stop = [&read](const char* reason, int code) {
        read.reason = QString::fromLatin1(reason);
        read.code = code;
        read.ownPortStep = true;
        return read;
    };
    link.ActivePrinter.LastResult = link.CreatePrinter(schema.library, link.ActivePrinter.LibraryModel);
    if (link.ActivePrinter.LastResult != 0)
        return stop("_Err_CreatePrinter", link.ActivePrinter.LastResult);
    PortSession port(link, schema.library, PortSession::OpenRule::ZeroOnly);
    link.ActivePrinter.LastResult = port.OpenResult();
    if (!port.IsOpen())
        return stop("_Err_OpenPort", port.OpenResult());
    // An answer the printer still held (from an earlier command) would otherwise be
    // taken for the start of the block.
    if (schema.blockRead == BlockRead::OwnPortDrained)
        DrainPendingInput(link, schema.library);
    static_cast<BlockExchangeResult&>(read) = ReadParameterBlockOnOpenPort(link, schema.library);
    return read;
}

} // namespace ppu
