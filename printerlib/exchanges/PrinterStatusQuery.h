#pragma once

#include "PrinterActions.h"
#include "Services.h"
#include "Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

// Makes a library of the given kind with the given port time limits.
using LibraryMaker = std::function<std::unique_ptr<PrinterLibrary>(LibraryKind, const TransportTimings&)>;
// Our own libraries.
std::unique_ptr<PrinterLibrary> MakePortLibrary(LibraryKind kind, const TransportTimings& timings);

// A printer's state asked on a thread of its own, through libraries and a printer record
// of its own, so that whoever starts it (the main window) never waits for the port and
// nothing it does meanwhile touches the query. The port's connect waits no longer than
// the limit; Cancel ends the wait for the answer after the read in progress. Whoever starts a query
// must keep other exchanges off its port until it has ended (Wait).
class BackgroundStatusQuery {
public:
    // `ended` is called on the query's thread once the result is there.
    BackgroundStatusQuery(const ModelCatalogue& catalogue, const ActivePrinterRecord& printer,
                          const LibraryMaker& makeLibrary, std::function<void()> ended,
                          int limitMs = StatusQueryLimitMs);
    // Cancels and waits for the end.
    ~BackgroundStatusQuery();
    BackgroundStatusQuery(const BackgroundStatusQuery&) = delete;
    BackgroundStatusQuery& operator=(const BackgroundStatusQuery&) = delete;

    // Any thread.
    void Cancel() { pause_.cancelled = true; }
    bool Finished() const { return finished_; }
    // Waits until the query has ended (at most its limit and one read once cancelled).
    void Wait();
    // The outcome, once Finished.
    const StatusQueryResult& Result() const { return result_; }
    const ActivePrinterRecord& Printer() const { return printer_; }

private:
    void run(int limitMs);

    const ModelCatalogue& catalogue_;
    ActivePrinterRecord printer_;
    std::unique_ptr<PrinterLibrary> tspl_, cpcl_, esc_;
    // Its waits end, and the query with them, once it is cancelled (from the window's
    // thread, so the flag is the only thing the two share).
    class QueryPause final : public PauseService {
    public:
        bool Sleep(int milliseconds) override
        {
            return !cancelled && inner.Sleep(milliseconds) && !cancelled;
        }
        std::atomic<bool> cancelled{false};
        ThreadPause inner;
    };
    QueryPause pause_;
    std::function<void()> ended_;
    StatusQueryResult result_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

} // namespace ppu
