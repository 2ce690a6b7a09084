// Figures of a settings file applied to many printers over loopback TCP. The baseline is
// what one printer costs alone, measured in the same run: its block read, the write and
// the read back, the pauses included.
//   ten printers one after another                  <= 1.1 x ten times the baseline
//   ten printers, four at once on their own ports   <= 0.35 x ten times the baseline
#include "BenchRegistry.h"
#include "BenchSupport.h"

#include "Environment.h"
#include "FleetRun.h"
#include "FormBlock.h"
#include "ParameterExchange.h"
#include "ParameterFamilies.h"
#include "ParameterLayout.h"
#include "TestLocations.h"
#include "VirtualPrinterProcess.h"

#include <QDir>

#include <memory>

namespace {

using namespace ppu;
using namespace ppu::bench;

constexpr int Printers = 10;
// Half the number of timed passes: the loops below run 2 * Runs = 6 of them, an even count, so
// each of the two settings files is used equally often.
constexpr int Runs = 3;
const QString Printer = QStringLiteral("Wren W58");

// Starts the ten virtual printers, builds two settings files from the first one's block, times one
// printer alone, then times the whole fleet one by one and four at once. Both rows are ratios to
// the same baseline.
QList<Row> FleetFigures()
{
    const QString serial = QStringLiteral("settings file to 10 printers, one after another");
    const QString parallel = QStringLiteral("settings file to 10 printers, four at once");
    // A failure at any stage fails both figures, so both rows still appear in the results with the
    // reason.
    const auto failed = [&](const QString& why) {
        return QList<Row>{Failed(serial, QStringLiteral("<= 1.1 x"), why),
                          Failed(parallel, QStringLiteral("<= 0.35 x"), why)};
    };
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    StartShell(env, texts, catalogue, {QStringLiteral("-EN")}, test::BinDir());
    const FormSchema* schema = FormSchemaForPrinter(catalogue, Printer);
    if (schema == nullptr)
        return failed(QStringLiteral("no parameter form for ") + Printer);
    const std::vector<ControlSchema> controls = ControlsFor(*schema, {Printer, catalogue, texts});

    // Owns the printer processes for the whole measurement; the list beside it holds just their
    // model and port.
    std::vector<std::unique_ptr<test::VirtualPrinterProcess>> vps;
    QList<FleetPrinter> printers;
    for (int i = 0; i < Printers; ++i) {
        vps.push_back(std::make_unique<test::VirtualPrinterProcess>());
        if (!vps.back()->Start({QStringLiteral("--family"), QStringLiteral("Wren")}))
            return failed(QStringLiteral("a virtual printer did not start: ") + vps.back()->Log());
        printers.append({Printer, vps.back()->PortString()});
    }

    // Two settings files that differ in the PIN, applied in turn so that every apply writes.
    ThreadPause pause;
    PortPrinterLibrary tspl(LibraryKind::Tspl), cpcl(LibraryKind::Cpcl), esc(LibraryKind::Esc);
    PrinterLink link(tspl, cpcl, esc, catalogue, pause);
    // This link talks to the first printer alone, which supplies the starting block and the
    // baseline.
    link.ActivatePrinter(Printer, printers[0].port);
    const FormBlockRead first = ReadFormBlock(link, *schema);
    if (!first.Ok())
        return failed(QStringLiteral("the first read failed: ") + OutcomeKey(first.outcome.step));
    QTemporaryDir dir;
    QByteArray blocks[2];
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        // Each file starts again from the block first read, so the second does not build on the
        // first and they differ just in the PIN.
        PlainControls shown = ShowBlock(*schema, controls, first.block);
        ChangeSetting(*schema, controls, shown, QStringLiteral("txtBTPWD"),
                      i == 0 ? QStringLiteral("1111") : QStringLiteral("2222"));
        blocks[i] = first.block;
        ReplacePrintSetting(schema->layout, shown, blocks[i]);
        // Sealing comes after the last edit. The description, the saved file and the baseline's
        // writes all use these sealed bytes.
        blocks[i] = SealedBlock(blocks[i]);
        files[i] = dir.filePath(QStringLiteral("wren-%1.bin").arg(i));
        const QJsonObject description = DescribeSettings(*schema, controls, blocks[i], Printer, QString());
        if (!SaveSettingsFile(files[i], blocks[i], SettingsFileDescription(description, blocks[i])).Ok())
            return failed(QStringLiteral("the settings files could not be written"));
    }

    // One printer alone: read, write, read back.
    std::vector<double> alone;
    // Seven passes with the first dropped leave six times. The blocks alternate, and pass 6 leaves
    // block 0 in the first printer.
    for (int run = 0; run <= 2 * Runs; ++run) {
        bool ok = true;
        const double ms = TimeMs([&] {
            const FormBlockRead read = ReadFormBlock(link, *schema);
            const BlockExchangeResult written = WriteParameterBlock(link, schema->library, blocks[run % 2]);
            const FormBlockRead back = ReadFormBlock(link, *schema);
            // The read back must match the written block byte for byte, or the time would not
            // stand for a completed exchange.
            ok = read.Ok() && written.Ok() && back.Ok() && back.block == blocks[run % 2];
        });
        if (!ok)
            return failed(QStringLiteral("the exchange with one printer failed"));
        if (run > 0) // run 0 warms up
            alone.push_back(ms);
    }
    // With a median of 500 ms the baseline is 5000 ms. Ten printers, four at once, need three
    // rounds, ideally 0.3 x or 1500 ms, so the 0.35 x limit leaves 250 ms for overhead.
    const double baseline = Printers * Median(alone);

    // Returns the reason of the first printer not done, or an empty text when all succeeded.
    const auto applyAll = [&](int atOnce, std::vector<double>& times) {
        for (int run = 0; run < 2 * Runs; ++run) {
            // Starts with file 1 because the baseline ended on block 0. Six runs end on file 0
            // again, so the second call also starts with a change.
            FleetRun fleet(catalogue, texts, FleetAction::Apply, files[(run + 1) % 2], printers, atOnce);
            const double ms = TimeMs([&] { fleet.Run(); });
            // Checked outside the timed part, and before the time is kept, so a run with a failed
            // printer never enters the median.
            for (const FleetOutcome& o : fleet.Outcomes()) {
                if (o.state != FleetState::Done)
                    return FleetReasonText(texts, o);
            }
            times.push_back(ms);
        }
        return QString();
    };
    std::vector<double> oneByOne, fourAtOnce;
    if (const QString why = applyAll(1, oneByOne); !why.isEmpty())
        return failed(QStringLiteral("a printer was not done: ") + why);
    if (const QString why = applyAll(MaxParallelPrinters, fourAtOnce); !why.isEmpty())
        return failed(QStringLiteral("a printer was not done: ") + why);
    const QString note =
        QStringLiteral(
            "median of %1 runs; baseline: 10 x one printer's read + write + read back (median %2 ms)")
            .arg(2 * Runs)
            .arg(Median(alone), 0, 'f', 0);
    return {RatioAtMost(serial, Median(oneByOne), baseline, QStringLiteral("ms"), 1.1, note),
            RatioAtMost(parallel, Median(fourAtOnce), baseline, QStringLiteral("ms"), 0.35, note)};
}

// Constructing this object at static initialization registers the figures under their name.
const Registration fleet{QStringLiteral("settings files"), FleetFigures};

} // namespace
