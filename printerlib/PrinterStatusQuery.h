#pragma once

#include "PrinterActions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ppu {

class TextStore;

// What a printer says about itself, in the states the utility shows by name.
enum class PrinterState {
    Ready,
    PaperOut,
    PaperNearEnd,
    CoverOpen,
    HeadTooHot,
    BufferFull,
    OfflineBusy, // the printer is off-line or busy without saying why
    NoAnswer,    // nothing (or not enough to read a state from) came back in time
};

// The state's name in JSON and in scripts: "ready", "paperOut", "paperNearEnd", ...
QString StateName(PrinterState state);
// The key of the state's words in the language file.
QString StateTextKey(PrinterState state);
// The states in words of the interface language, as the windows and printer-cli show
// them ("Paper out, Cover open").
QString StateWords(const TextStore& texts, const QList<PrinterState>& states);
// The states' names, for JSON.
QStringList StateNames(const QList<PrinterState>& states);

// The states of one answer, and the answer itself for the details.
struct StatusReport {
    QList<PrinterState> states; // never empty once decoded; Ready stands alone
    QByteArray raw;

    bool Has(PrinterState state) const { return states.contains(state); }
    // A state in which the printer prints nothing (anything but ready or a near end of
    // the paper; a printer that did not answer may not print either).
    bool StopsPrinting() const;
};

// The status queries of the four languages: read-only questions that every printer of
// the family answers at once, even while it does not print. Nothing in them changes a
// setting or starts a job.
namespace StatusQuery {
// ESC/POS: DLE EOT 1 to 4 (printer, off-line cause, error cause, paper sensor), then
// GS r 1 (paper sensor), answered with one byte each. TSPL: ESC !? (one status byte)
// and ESC !S (the eight-byte status text). CPCL: ESC h (one byte). ZPL: ~HS (three
// host status lines).
QByteArray Query(ProtocolKind kind);
// How many more bytes at least are still to come before the answer holds all the
// printer sends to Query; 0 when it does.
int BytesMissing(ProtocolKind kind, const QByteArray& answer);
// The states an answer (possibly cut short) tells; NoAnswer when it tells none.
StatusReport Decode(ProtocolKind kind, const QByteArray& answer);
} // namespace StatusQuery

// The time one status query may take: the answer has come by then or it never will.
constexpr int StatusQueryLimitMs = 1000;

// The selected printer's state, asked through the library its command language
// dispatches to. The port is opened and closed again; the wait for the answer ends at
// the limit, and at once when the user stops the exchange (the link's pause), which
// makes it Cancelled. Open, write and read failures stop it with their outcome; an
// answer that never came is NoAnswer.
struct StatusQueryResult {
    ExchangeOutcome result;
    bool cancelled = false;
    StatusReport report;
};
StatusQueryResult QueryPrinterStatus(PrinterLink& link, int limitMs = StatusQueryLimitMs);

} // namespace ppu
