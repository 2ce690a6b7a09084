#include "FleetRun.h"

#include "ConversionError.h"
#include "FormBlock.h"
#include "ModelCatalogue.h"
#include "ParameterExchange.h"
#include "ParameterFamilies.h"
#include "PortPrinterLibrary.h"
#include "PrinterLink.h"
#include "Services.h"
#include "TextStore.h"

#include <QDir>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ppu {

struct FleetRun::Prepared {
    const FormSchema* schema = nullptr;
    std::vector<ControlSchema> controls;
    QByteArray saved; // Apply, Compare: the file's block, checked against this printer's form
    QString file;     // Backup: where its block goes
};

FleetRun::FleetRun(const ModelCatalogue& catalogue, const TextStore& texts, FleetAction action, QString path,
                   QList<FleetPrinter> printers, int parallel)
    : catalogue_(catalogue), texts_(texts), action_(action), path_(std::move(path)),
      printers_(std::move(printers)), parallel_(std::clamp(parallel, 1, MaxParallelPrinters))
{
}

FleetRun::~FleetRun() = default;

namespace {

// A file name for a printer's backup: its name with anything but letters, digits, '.',
// '-' and '_' made '_', numbered when two printers share a name.
QString backupName(const QString& printer, QSet<QString>& taken)
{
    QString base;
    for (const QChar c : printer)
        base += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_' ? c : u'_';
    if (base.isEmpty())
        base = QStringLiteral("printer");
    QString name = base + QStringLiteral(".bin");
    for (int n = 2; taken.contains(name); ++n)
        name = base + QStringLiteral("-%1.bin").arg(n);
    taken.insert(name);
    return name;
}

FleetOutcome refused(const SettingsFileProblem& reason)
{
    FleetOutcome outcome;
    outcome.state = FleetState::Refused;
    outcome.reasonKey = QString::fromLatin1(reason.key);
    outcome.reasonArgs = reason.args;
    return outcome;
}

// A printer exchange that failed: the message key of the step (or the one given), the
// library's code, and what the library said.
FleetOutcome failed(const ExchangeOutcome& exchange, const QString& key = {})
{
    FleetOutcome outcome;
    outcome.state = FleetState::Failed;
    outcome.reasonKey = key.isEmpty() ? OutcomeKey(exchange.step) : key;
    outcome.code = exchange.code;
    outcome.exchange = exchange;
    return outcome;
}

// The printer answered, but not with what was written.
FleetOutcome notVerified()
{
    FleetOutcome outcome;
    outcome.state = FleetState::Failed;
    outcome.reasonKey = QStringLiteral("Cli_Err_NotVerified");
    return outcome;
}

} // namespace

// Everything that needs the language file or the catalogue's lists happens here, on the
// calling thread, before any printer is reached.
void FleetRun::prepare()
{
    prepared_.assign(std::size_t(printers_.size()), {});
    outcomes_.assign(std::size_t(printers_.size()), {});
    QSet<QString> taken;
    for (qsizetype i = 0; i < printers_.size(); ++i) {
        Prepared& p = prepared_[std::size_t(i)];
        FleetOutcome& outcome = outcomes_[std::size_t(i)];
        const QString& name = printers_[i].name;
        p.schema = FormSchemaForPrinter(catalogue_, name);
        if (p.schema == nullptr) {
            outcome = refused({"Cli_Err_NoForm", {name, FormClassForPrinter(catalogue_, name)}});
            continue;
        }
        p.controls = ControlsFor(*p.schema, {name, catalogue_, texts_});
        if (action_ == FleetAction::Backup) {
            p.file = QDir(path_).filePath(backupName(name, taken));
            continue;
        }
        // Another family's file is never written to this printer, nor one that holds a
        // value its form does not offer.
        const LoadedSettings loaded = LoadSettingsFile(path_, *p.schema);
        if (!loaded.problem.Ok()) {
            outcome = refused(loaded.problem);
            continue;
        }
        if (action_ == FleetAction::Apply) {
            if (const SettingRefusal unoffered = UnofferedValue(*p.schema, p.controls, loaded.block);
                unoffered.Refused()) {
                const SettingsFileProblem inner = RefusalProblem(unoffered);
                outcome = refused({"Cli_Err_BackupValue", {path_, ProblemText(texts_, inner)}});
                continue;
            }
            // A value the form could not store (an address part that is no number from 0
            // to 255) is refused here, whatever the printer holds.
            try {
                SettingsOverBlock(*p.schema, p.controls, loaded.block, loaded.block);
            } catch (const ConversionError& error) {
                outcome = refused({"Cli_Err_NotStored", {error.Describe(texts_)}});
                continue;
            }
        }
        p.saved = loaded.block;
    }
}

FleetOutcome FleetRun::handle(int index)
{
    const Prepared& p = prepared_[std::size_t(index)];
    const FleetPrinter& printer = printers_[index];
    // Each printer gets libraries and a connection of its own: the windows' printer and
    // the other printers of the run are not touched.
    PortPrinterLibrary tspl(LibraryKind::Tspl), cpcl(LibraryKind::Cpcl), esc(LibraryKind::Esc);
    ThreadPause pause;
    PrinterLink link(tspl, cpcl, esc, catalogue_, pause);
    if (const int created = link.ActivatePrinter(printer.name, printer.port); created != 0)
        return failed(link.LastOutcome());
    const FormBlockRead read = ReadFormBlock(link, *p.schema);
    if (!read.Ok())
        return failed(read.outcome);
    FleetOutcome outcome;
    outcome.state = FleetState::Done;
    switch (action_) {
    case FleetAction::Backup: {
        const QJsonObject description = DescribeSettings(*p.schema, p.controls, read.block, printer.name,
                                                         link.ActivePrinter.LibraryModel);
        const SettingsFileProblem problem =
            SaveSettingsFile(p.file, read.block, SettingsFileDescription(description, read.block));
        if (!problem.Ok()) {
            outcome = refused(problem);
            outcome.state = FleetState::Failed;
            return outcome;
        }
        outcome.file = p.file;
        return outcome;
    }
    case FleetAction::Compare:
        outcome.differences = CompareSettings(*p.schema, p.controls, read.block, p.saved);
        return outcome;
    case FleetAction::Apply:
        break;
    }
    QByteArray after;
    try {
        after = SettingsOverBlock(*p.schema, p.controls, p.saved, read.block);
    } catch (const ConversionError&) {
        return refused({"Cli_Err_NotStored", {QString()}}); // checked before the run already
    }
    outcome.differences = CompareSettings(*p.schema, p.controls, read.block, after);
    if (after == read.block)
        return outcome; // it holds the file's settings already
    // The last moment a cancel leaves the printer as it was; from here the block is
    // written whole and read back.
    if (cancelled_) {
        outcome = {};
        outcome.state = FleetState::Cancelled;
        return outcome;
    }
    const BlockExchangeResult written = WriteParameterBlock(link, p.schema->library, after);
    if (!written.Ok())
        return failed(written.outcome, written.outcome.step == ExchangeStep::OpenPort
                                           ? QString()
                                           : QStringLiteral("_Err_ParaSet"));
    const FormBlockRead back = ReadFormBlock(link, *p.schema);
    if (!back.Ok())
        return failed(back.outcome);
    if (back.block != after)
        return notVerified();
    return outcome;
}

const std::vector<FleetOutcome>& FleetRun::Run(const Progress& progress)
{
    prepare();
    std::mutex mutex;
    std::condition_variable portFreed;
    QSet<QString> busyPorts;
    const auto report = [&](int index) {
        if (progress)
            progress(index, outcomes_[std::size_t(index)]);
    };
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (int i = 0; i < int(outcomes_.size()); ++i) {
            if (outcomes_[std::size_t(i)].state != FleetState::Waiting)
                report(i);
        }
    }
    // Takes the next waiting printer whose port no other printer of the run is using;
    // -1 when none is left (or the run was cancelled: those left are marked so).
    const auto next = [&](std::unique_lock<std::mutex>& lock) {
        for (;;) {
            bool waiting = false;
            for (int i = 0; i < int(outcomes_.size()); ++i) {
                FleetOutcome& o = outcomes_[std::size_t(i)];
                if (o.state != FleetState::Waiting)
                    continue;
                if (cancelled_) {
                    o.state = FleetState::Cancelled;
                    report(i);
                    continue;
                }
                waiting = true;
                if (busyPorts.contains(printers_[i].port))
                    continue;
                busyPorts.insert(printers_[i].port);
                o.state = FleetState::Working;
                report(i);
                return i;
            }
            if (!waiting)
                return -1;
            portFreed.wait(lock);
        }
    };
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (int index = next(lock); index >= 0; index = next(lock)) {
            lock.unlock();
            FleetOutcome outcome = handle(index);
            lock.lock();
            outcomes_[std::size_t(index)] = std::move(outcome);
            busyPorts.remove(printers_[index].port);
            report(index);
            portFreed.notify_all();
        }
    };
    if (parallel_ == 1) {
        work();
    } else {
        std::vector<std::thread> workers;
        for (int i = 0; i < parallel_; ++i)
            workers.emplace_back(work);
        for (std::thread& worker : workers)
            worker.join();
    }
    return outcomes_;
}

const char* FleetStateKey(FleetState state)
{
    switch (state) {
    case FleetState::Waiting:
        return "FleetState_Waiting";
    case FleetState::Working:
        return "FleetState_Working";
    case FleetState::Done:
        return "FleetState_Done";
    case FleetState::Refused:
        return "FleetState_Refused";
    case FleetState::Failed:
        return "FleetState_Failed";
    case FleetState::Cancelled:
        return "FleetState_Cancelled";
    }
    return "FleetState_Failed";
}

QString FleetReasonText(const TextStore& texts, const FleetOutcome& outcome)
{
    if (outcome.reasonKey.isEmpty())
        return {};
    if (!outcome.exchange.Ok()) {
        // The library's own words say which port and what the system or the printer said.
        QString text = outcome.code != 0 ? LibraryErrorText(texts, outcome.reasonKey, outcome.code)
                                         : texts.Global(outcome.reasonKey);
        if (!outcome.exchange.description.isEmpty())
            text += QStringLiteral(" (") + outcome.exchange.description + QLatin1Char(')');
        return text;
    }
    if (outcome.code != 0)
        return LibraryErrorText(texts, outcome.reasonKey, outcome.code);
    const QByteArray key = outcome.reasonKey.toLatin1();
    return ProblemText(texts, {key.constData(), outcome.reasonArgs});
}

namespace {

QByteArray csvField(const QString& text)
{
    QByteArray field = text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

} // namespace

QByteArray FleetSummaryCsv(const TextStore& texts, const FleetRun& run)
{
    const auto text = [&](const char* key) { return texts.TextOf(QString::fromLatin1(key)); };
    QByteArray csv;
    const auto line = [&](const QStringList& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += csvField(fields[i]);
        }
        csv += "\r\n";
    };
    line({text("FleetCsv_Printer"), text("FleetCsv_Port"), text("FleetCsv_State"), text("FleetCsv_Reason"),
          text("FleetCsv_Result")});
    for (qsizetype i = 0; i < run.Printers().size(); ++i) {
        const FleetOutcome& o = run.Outcomes()[std::size_t(i)];
        QStringList result;
        if (!o.file.isEmpty())
            result << o.file;
        for (const SettingDifference& d : o.differences)
            result << QStringLiteral("%1: %2 -> %3").arg(d.control, d.first, d.second);
        line({run.Printers()[i].name, run.Printers()[i].port, text(FleetStateKey(o.state)),
              FleetReasonText(texts, o), result.join(QStringLiteral("; "))});
    }
    return csv;
}

} // namespace ppu
