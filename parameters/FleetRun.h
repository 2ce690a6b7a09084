#pragma once

#include "ExchangeOutcome.h"
#include "FormSchema.h"
#include "SettingValues.h"
#include "SettingsFile.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace ppu {

class ModelCatalogue;
class TextStore;

// One settings job over several printers of the list: back each up into a folder, apply a
// settings file to each, or compare each with one. Each printer gets its own connection;
// printers on different ports may be handled at once (at most four), printers sharing a
// port never are.
enum class FleetAction { Backup, Apply, Compare };
enum class FleetState { Waiting, Working, Done, Refused, Failed, Cancelled };

struct FleetPrinter {
    QString name;
    QString port;
};

struct FleetOutcome {
    FleetState state = FleetState::Waiting;
    QString reasonKey;        // Refused, Failed: why, as a language key
    QStringList reasonArgs;   // and the texts for its %1, %2, ...
    int code = 0;             // a library's result behind the reason, 0 when none
    ExchangeOutcome exchange; // Failed at the printer: the step, code and the library's words
    QString file;             // Backup: the file written
    std::vector<SettingDifference> differences; // Compare: printer vs file; Apply: what changed
};

// At most this many printers are handled at once.
constexpr int MaxParallelPrinters = 4;

class FleetRun {
public:
    // `path`: the settings file (Apply, Compare) or the folder (Backup). `parallel`: how
    // many printers at once, 1 to MaxParallelPrinters.
    FleetRun(const ModelCatalogue& catalogue, const TextStore& texts, FleetAction action, QString path,
             QList<FleetPrinter> printers, int parallel = 1);
    ~FleetRun();
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // Called whenever a printer's state changes, from the thread that handles it; calls
    // do not overlap.
    using Progress = std::function<void(int index, const FleetOutcome& outcome)>;

    // Handles every printer and returns their outcomes in list order. Printers that do
    // not fit the job (another family, a file that does not fit their form) are refused
    // before any connection is made.
    const std::vector<FleetOutcome>& Run(const Progress& progress = {});

    // Asks the run to stop: no printer starts after it, and a printer not yet written is
    // left as it was; one whose block is on its way is finished and verified. Any thread.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

    const QList<FleetPrinter>& Printers() const { return printers_; }
    const std::vector<FleetOutcome>& Outcomes() const { return outcomes_; }
    FleetAction Action() const { return action_; }

private:
    struct Prepared;
    void prepare();
    FleetOutcome handle(int index);

    const ModelCatalogue& catalogue_;
    const TextStore& texts_;
    FleetAction action_;
    QString path_;
    QList<FleetPrinter> printers_;
    int parallel_;
    std::vector<Prepared> prepared_;
    std::vector<FleetOutcome> outcomes_;
    std::atomic<bool> cancelled_{false};
};

// The language key of a state (FleetState_Waiting ...).
const char* FleetStateKey(FleetState state);

// A printer's reason in the current language; empty when it has none.
QString FleetReasonText(const TextStore& texts, const FleetOutcome& outcome);

// The summary as CSV (RFC 4180, UTF-8): printer, port, state, reason, and the file or
// the differences, one line per printer, headed in the current language.
QByteArray FleetSummaryCsv(const TextStore& texts, const FleetRun& run);

} // namespace ppu
