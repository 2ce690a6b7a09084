#pragma once

#include "PrintJob.h"

namespace vprinter {

class VirtualPrinter;

// The self-test page: model, language, counters and every setting of the block,
// laid out as the printer prints it.
PrintJob BuildConfigPage(const VirtualPrinter& printer);
// The page's lines as text, for a printer asked to send its configuration to the host.
QStringList ConfigPageLines(const VirtualPrinter& printer);

} // namespace vprinter
