#pragma once

#include "SessionContext.h"

#include <QByteArrayView>

namespace vprinter {

// The ESC/POS side of the printers. Every printer of the family, whatever its own
// language, takes the binary commands (parameter block, configuration page, print
// length, firmware update, font download, code page, NV images); ESC printers also
// print plain text.
namespace EscCommands {

// True for the bytes that start a binary command on any printer of the family.
bool StartsBinaryCommand(unsigned char byte);
// One command that starts with a control byte. Bytes used, NeedMore when incomplete.
// A control byte that starts no known command is kept as a raw byte.
int StepCommand(QByteArrayView in, SessionContext& context);
// Printable text up to the next control byte, into the receipt's line buffer.
int StepText(QByteArrayView in, SessionContext& context);

} // namespace EscCommands
} // namespace vprinter
