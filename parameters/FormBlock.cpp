#include "FormBlock.h"

namespace ppu {

FormBlockRead ReadFormBlock(PrinterLink& link, const FormSchema& schema)
{
    FormBlockRead read;
    if (schema.blockRead == BlockRead::Exchange) {
        static_cast<BlockExchangeResult&>(read) = ReadParameterBlock(link, schema.library);
        return read;
    }
    const auto stop = [&read](const ExchangeOutcome& outcome) {
        read.outcome = outcome;
        read.ownPortStep = true;
        return read;
    };
    if (link.CreatePrinter(schema.library, link.ActivePrinter.LibraryModel) != 0)
        return stop(link.LastOutcome());
    PortSession port(link, schema.library, PortSession::OpenRule::ZeroOnly);
    if (!port.IsOpen())
        return stop(port.OpenOutcome());
    // An answer the printer still held (from an earlier command) would otherwise be
    // taken for the start of the block.
    if (schema.blockRead == BlockRead::OwnPortDrained)
        DrainPendingInput(link, schema.library);
    static_cast<BlockExchangeResult&>(read) = ReadParameterBlockOnOpenPort(link, schema.library);
    return read;
}

} // namespace ppu
