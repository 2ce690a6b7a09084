#pragma once

#include "PrinterLink.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace ppu {

// The short exchanges the main window (and the command-line tool) run on the selected
// printer through the library its command language dispatches to. Each opens the port,
// answers how it ended, and closes the port before it returns.

namespace PrinterCommands {
// Prints the configuration page: "SELFTEST\r\n" for TSPL printers, GS ( A for the others.
QByteArray SelfTest(ProtocolKind kind);
// Asks for the printed length; the answer is a 32-bit count, low byte first.
QByteArray PrintLengthQuery();
// Puts the printer into firmware-update mode.
QByteArray FirmwareUpdate();
} // namespace PrinterCommands

// Opens the port; with the open's outcome still current, runs `whileOpen` (the window
// shows its box there), then closes the port, also after a failed open, so the next
// action starts afresh. Returns the open's outcome.
ExchangeOutcome TestConnection(PrinterLink& link, const QString& port,
                               const std::function<void(const ExchangeOutcome& opened)>& whileOpen);

// Makes a printer for a name being tried before it is saved (the printer editor): the
// name's library model, or the catalogue's connection-test default, through the library
// of the selected printer's command language. Returns the create result.
int CreatePrinterForTest(PrinterLink& link, const QString& printerName);

// The configuration page: a failed open or write is its outcome.
ExchangeOutcome PrintConfigurationPage(PrinterLink& link);

// The printed length: the printer's count, and the count in the unit shown to the user
// (8000 per unit, remainder dropped). Bytes that do not arrive count as zero, but a
// printer that answers nothing at all has told no length: NoAnswer, not a length of 0.
struct PrintedLength {
    ExchangeOutcome result;
    quint32 count = 0;
    quint32 Shown() const { return count / 8000; }
};
PrintedLength QueryPrintedLength(PrinterLink& link);
// A failed write or read of the printed length is reported with the fixed text
// "Error Code:" and the library code (no blank); empty for the other steps, which are
// reported as every exchange reports them.
QString PrintedLengthCodeText(const ExchangeOutcome& outcome);

// The firmware-update request: a failed open or write is its outcome.
ExchangeOutcome RequestFirmwareUpdate(PrinterLink& link);

} // namespace ppu
