#pragma once

#include "FormSchema.h"
#include "ParameterExchange.h"

namespace ppu {

// Reads a printer's block the way its form does (FormSchema::blockRead). Besides the
// exchange's failures the outcome may be CreatePrinter (the form's own handle could not
// be made) or, for forms that open the port themselves, OpenPort with ownPortStep set.
struct FormBlockRead : BlockExchangeResult {
    bool ownPortStep = false; // the failure came from the form's own create or open step
};
FormBlockRead ReadFormBlock(PrinterLink& link, const FormSchema& schema);

} // namespace ppu
