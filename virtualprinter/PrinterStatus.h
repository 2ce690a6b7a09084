#pragma once

#include <QByteArray>

namespace vprinter {

class VirtualPrinter;
struct FaultSet;

// The status answers of each language, from the printer's state: paper out, cover
// open, head too hot, receive buffer full (see FaultSet).
namespace PrinterStatus {

// ESC/POS DLE EOT n (1 printer, 2 off-line cause, 3 error cause, 4 paper sensor);
// empty for any other n, which the printer does not answer.
QByteArray RealTime(const FaultSet& state, int n);
// ESC/POS GS r n (1/49 paper sensor, 2/50 drawer); empty for other n.
QByteArray Transmitted(const FaultSet& state, int n);
// ESC/POS automatic status back (GS a): four bytes.
QByteArray Automatic(const FaultSet& state);
// ESC/POS GS I n: printer ID bytes (1-3, 49-51) or texts (65-69); empty for other n.
QByteArray PrinterId(const VirtualPrinter& printer, int n);
// ZPL ~HS: the three host status strings.
QByteArray ZplHostStatus(const VirtualPrinter& printer);
// ZPL ~HQES: the error and warning flags, each a count and two groups of eight hex digits.
QByteArray ZplErrorStatus(const FaultSet& state);
// ZPL ^HH: the configuration label's lines as text, between STX and ETX.
QByteArray ZplConfigurationText(const VirtualPrinter& printer);
// TSPL <ESC>!? one status byte, <ESC>!S the eight-byte status text.
QByteArray TsplStatusByte(const FaultSet& state);
QByteArray TsplStatusText(const FaultSet& state);
// CPCL ESC h: one status byte.
QByteArray CpclStatus(const FaultSet& state);

// The identity answers a label printer gives in its own language: its model name as the
// catalogue names it. ZPL ~HI: STX model, firmware, dots per mm, memory ETX CR LF.
QByteArray ZplHostIdentification(const VirtualPrinter& printer);
// TSPL ~!T: the model name ended by CR.
QByteArray TsplModelName(const VirtualPrinter& printer);
// CPCL ! U1 getvar "device.product_name": the value in double quotes.
QByteArray CpclProductName(const VirtualPrinter& printer);

} // namespace PrinterStatus
} // namespace vprinter
