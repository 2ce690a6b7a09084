// One settings file applied to many printers at once, against virtual printers over TCP:
// the family's printers take it and read it back, another family's printer and a printer
// that refuses connections end in their own states, a cancel leaves every printer not yet
// written as it was, and no printer is ever left with half a block.
#include "FleetRun.h"
#include "EndToEndFixture.h"
#include "FleetWindow.h"
#include "ParameterExchange.h"
#include "ParameterFamilies.h"
#include "ParameterLayout.h"
#include "PrinterFamily.h"

#include <QAction>
#include <QFileInfo>
#include <QTableWidget>

#include <mutex>

#include <sys/stat.h>

namespace ppu::test {
namespace {

const QString Wren = QStringLiteral("Wren W58");

class FleetRunEndToEnd : public ParasetEndToEnd {
protected:
    FleetRunEndToEnd() { StartUp(); }

    // The factory block of the family with the PIN changed as printer-cli's set would.
    QByteArray WithPin(const char* family, const QString& printerName, const QString& pin)
    {
        const FormSchema* schema = FormSchemaForPrinter(catalogue, printerName);
        const std::vector<ControlSchema> controls = ControlsFor(*schema, {printerName, catalogue, texts});
        QByteArray block = vprinter::Block::Factory(*vprinter::FindFamily(QString::fromLatin1(family)));
        PlainControls shown = ShowBlock(*schema, controls, block);
        EXPECT_FALSE(ChangeSetting(*schema, controls, shown, QStringLiteral("txtBTPWD"), pin).Refused());
        ReplacePrintSetting(schema->layout, shown, block);
        return SealedBlock(block);
    }

    // A settings file of a Wren printer holding the block, as printer-cli's backup writes it.
    bool SaveWrenFile(const QString& file, const QByteArray& block)
    {
        const FormSchema* schema = FormSchemaForPrinter(catalogue, Wren);
        const std::vector<ControlSchema> controls = ControlsFor(*schema, {Wren, catalogue, texts});
        const QJsonObject description = DescribeSettings(*schema, controls, block, Wren, QString());
        return SaveSettingsFile(file, block, SettingsFileDescription(description, block)).Ok();
    }
};

TEST_F(FleetRunEndToEnd, AppliesToItsFamilySkipsTheRestAndCancelsCleanly)
{
    // The settings file, backed up from a printer by the run itself.
    VirtualPrinterProcess source;
    const QByteArray wanted = WithPin("Wren", Wren, QStringLiteral("4321"));
    ASSERT_TRUE(StartPrinter(source, QStringLiteral("Wren"), wanted)) << source.Log().toStdString();
    FleetRun backup(catalogue, texts, FleetAction::Backup, program.FilesDir(), {{Wren, source.PortString()}});
    const std::vector<FleetOutcome>& saved = backup.Run();
    ASSERT_EQ(saved[0].state, FleetState::Done) << FleetReasonText(texts, saved[0]).toStdString();
    const QString file = saved[0].file;
    EXPECT_EQ(file, program.FilesDir() + QStringLiteral("Wren_W58.bin"));

    enum Role { Takes, SamePortAsFirst, Refuses, OtherFamily, CancelledMidway, NeverStarted };
    const struct {
        const char* name;
        int parallel;
        std::vector<Role> roles; // one per printer, in list order
        std::vector<FleetState> states;
    } cases[] = {
        {"one after another, cancelled at the sixth",
         1,
         {Takes, Takes, Refuses, OtherFamily, Takes, CancelledMidway, NeverStarted, NeverStarted,
          NeverStarted, NeverStarted, NeverStarted},
         {FleetState::Done, FleetState::Done, FleetState::Failed, FleetState::Refused, FleetState::Done,
          FleetState::Cancelled, FleetState::Cancelled, FleetState::Cancelled, FleetState::Cancelled,
          FleetState::Cancelled, FleetState::Cancelled}},
        {"four at once",
         4,
         // The second entry is the first printer again: it waits for the port, then finds
         // the file's settings there and writes nothing more.
         {Takes, SamePortAsFirst, Refuses, OtherFamily, Takes, Takes, Takes, Takes, Takes, Takes, Takes},
         {FleetState::Done, FleetState::Done, FleetState::Failed, FleetState::Refused, FleetState::Done,
          FleetState::Done, FleetState::Done, FleetState::Done, FleetState::Done, FleetState::Done,
          FleetState::Done}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<VirtualPrinterProcess>> vps(c.roles.size());
        QList<FleetPrinter> printers;
        int cancelAt = -1;
        for (std::size_t i = 0; i < c.roles.size(); ++i) {
            if (c.roles[i] == SamePortAsFirst) {
                printers.append(printers.front());
                continue;
            }
            vps[i] = std::make_unique<VirtualPrinterProcess>();
            const bool other = c.roles[i] == OtherFamily;
            const QStringList faults =
                c.roles[i] == Refuses ? QStringList{QStringLiteral("refuse")} : QStringList();
            ASSERT_TRUE(
                StartPrinter(*vps[i], other ? QStringLiteral("Robin") : QStringLiteral("Wren"), {}, faults))
                << vps[i]->Log().toStdString();
            printers.append({other ? QStringLiteral("Robin R58") : Wren, vps[i]->PortString()});
            if (c.roles[i] == CancelledMidway)
                cancelAt = int(i);
        }
        FleetRun run(catalogue, texts, FleetAction::Apply, file, printers, c.parallel);
        std::mutex seen;
        QList<QPair<int, FleetState>> reported;
        const std::vector<FleetOutcome>& outcomes = run.Run([&](int index, const FleetOutcome& o) {
            const std::lock_guard<std::mutex> lock(seen);
            reported.append({index, o.state});
            if (index == cancelAt && o.state == FleetState::Working)
                run.Cancel();
        });
        ASSERT_EQ(outcomes.size(), c.states.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const FleetOutcome& o = outcomes[i];
            EXPECT_EQ(int(o.state), int(c.states[i])) << i << ": " << FleetReasonText(texts, o).toStdString();
            // Every printer was reported in the state it ended in.
            const auto last =
                std::find_if(reported.rbegin(), reported.rend(),
                             [&](const QPair<int, FleetState>& r) { return r.first == int(i); });
            ASSERT_NE(last, reported.rend()) << i;
            EXPECT_EQ(int(last->second), int(o.state)) << i;
            if (!vps[i])
                continue;
            const QJsonObject state = vps[i]->State();
            // A block is either the file's, whole and sound, or untouched.
            EXPECT_TRUE(state.value(QLatin1String("blockValid")).toBool()) << i;
            if (o.state == FleetState::Done) {
                EXPECT_EQ(BlockOf(state), wanted) << i;
                EXPECT_EQ(Counter(state, "blockWrites"), 1) << i;
            } else {
                EXPECT_EQ(Counter(state, "blockWrites"), 0) << i;
            }
        }
        // No two printers of one port were ever worked on at once.
        QHash<QString, int> working;
        for (const auto& [index, state] : reported) {
            const QString& port = printers[index].port;
            if (state == FleetState::Working)
                EXPECT_EQ(++working[port], 1) << "two at once on " << port.toStdString();
            else if (state != FleetState::Waiting && working.value(port) > 0)
                --working[port];
        }
        EXPECT_TRUE(FleetReasonText(texts, outcomes[3]).contains(QLatin1String("Robin")))
            << "names the family";
        // A printer that failed is reported with the step, the code and the library's own
        // words, in the window and in the summary.
        EXPECT_EQ(int(outcomes[2].exchange.step), int(ExchangeStep::OpenPort));
        EXPECT_FALSE(outcomes[2].exchange.description.isEmpty());
        EXPECT_TRUE(FleetReasonText(texts, outcomes[2]).contains(outcomes[2].exchange.description))
            << FleetReasonText(texts, outcomes[2]).toStdString();

        // The summary holds one line per printer, in the interface language.
        const QList<QByteArray> lines = FleetSummaryCsv(texts, run).split('\n');
        ASSERT_EQ(lines.size(), qsizetype(printers.size()) + 2); // heading, printers, the empty end
        EXPECT_TRUE(lines[1].startsWith("Wren W58,NET,") || lines[1].startsWith("Wren W58,\"NET,"));
        EXPECT_TRUE(lines[4].contains(",Refused,")) << lines[4].toStdString();
        EXPECT_TRUE(QString::fromUtf8(lines[3]).contains(outcomes[2].exchange.description))
            << lines[3].toStdString();

        // Compare lists what differs from the file, and writes nothing.
        FleetRun compare(catalogue, texts, FleetAction::Compare, file,
                         {printers[0], printers[3], printers[10]});
        const std::vector<FleetOutcome>& compared = compare.Run();
        EXPECT_EQ(int(compared[0].state), int(FleetState::Done));
        EXPECT_TRUE(compared[0].differences.empty());
        EXPECT_EQ(int(compared[1].state), int(FleetState::Refused));
        EXPECT_EQ(int(compared[2].state), int(FleetState::Done));
        if (outcomes[10].state == FleetState::Done) {
            EXPECT_TRUE(compared[2].differences.empty());
        } else {
            ASSERT_EQ(compared[2].differences.size(), 1U);
            EXPECT_EQ(compared[2].differences[0].control, u"txtBTPWD");
            EXPECT_EQ(compared[2].differences[0].first, u"0000");
            EXPECT_EQ(compared[2].differences[0].second, u"4321");
            EXPECT_EQ(Counter(vps[10]->State(), "blockWrites"), 0);
        }
    }
}

// The main window's list menu: apply a file to the selected printers, the progress window
// following each, and the summary saved as CSV.
TEST_F(FleetRunEndToEnd, MainWindowAppliesAFileToTheSelectedPrinters)
{
    VirtualPrinterProcess vps[3];
    const char* families[] = {"Wren", "Robin", "Wren"};
    QList<QPair<QByteArray, QString>> entries;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(StartPrinter(vps[i], QString::fromLatin1(families[i]))) << vps[i].Log().toStdString();
        entries.append({i == 1 ? "Robin R58" : "Wren W58", vps[i].PortString()});
    }
    const QString file = program.FilesDir() + QStringLiteral("wren.bin");
    const QByteArray wanted = WithPin("Wren", Wren, QStringLiteral("9876"));
    ASSERT_TRUE(SaveWrenFile(file, wanted));
    const MainWindow main = ShowMainWindow(entries);
    main.printerList->selectAll();
    auto* apply = main.printerList->findChild<QAction*>(QStringLiteral("actFleetApply"));
    ASSERT_NE(apply, nullptr);
    files.Queue({file});
    const QString csv = program.FilesDir() + QStringLiteral("summary.csv");
    const QString fifo = program.FilesDir() + QStringLiteral("summary.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList errors;
    QStringList states;
    bool shown = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* window = qobject_cast<FleetWindow*>(QApplication::activeModalWidget());
        if (window == nullptr)
            return;
        shown = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Finished(); }, 30000));
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblFleet"));
        for (int row = 0; row < table->rowCount(); ++row)
            states << table->item(row, 2)->text();
        // Only a regular file takes the summary: a pipe (which would wait for a reader), a
        // folder and a device are refused, and a folder that is not there fails; each
        // says why, and none says it was saved.
        for (const QString& refused : {fifo, program.FilesDir(), QStringLiteral("/dev/null"),
                                       program.FilesDir() + QStringLiteral("none/summary.csv")}) {
            files.Queue({refused});
            window->findChild<QPushButton*>(QStringLiteral("btnFleetSaveCsv"))->click();
            errors << (messages.boxes.isEmpty() ? QString() : messages.Last().text);
        }
        files.Queue({csv});
        window->findChild<QPushButton*>(QStringLiteral("btnFleetSaveCsv"))->click();
        window->findChild<QPushButton*>(QStringLiteral("btnFleetClose"))->click();
    });
    apply->trigger();
    ASSERT_TRUE(shown) << "no progress window was shown";
    EXPECT_EQ(states, (QStringList{"Done", "Refused", "Done"}));
    EXPECT_EQ(BlockOf(vps[0].State()), wanted);
    EXPECT_EQ(BlockOf(vps[2].State()), wanted);
    EXPECT_EQ(Counter(vps[1].State(), "blockWrites"), 0);
    QFile summary(csv);
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const QByteArray content = summary.readAll();
    EXPECT_TRUE(content.startsWith("Printer,Port,State,Reason,Result\r\n")) << content.toStdString();
    EXPECT_EQ(content.count("\r\n"), 4);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0],
              fifo + QStringLiteral(" is not a regular file; the summary is written only to regular files."));
    EXPECT_TRUE(errors[1].contains(QStringLiteral("not a regular file"))) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].contains(QStringLiteral("/dev/null is not a regular file")))
        << errors[2].toStdString();
    EXPECT_TRUE(errors[3].contains(QStringLiteral("none/summary.csv"))) << errors[3].toStdString();
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false &&
                QFileInfo(QStringLiteral("/dev/null")).isFile() == false);
    ASSERT_EQ(messages.boxes.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(messages.boxes[i].kind, RecordingMessageBoxService::Kind::Error) << i;
    EXPECT_EQ(messages.Last().kind, RecordingMessageBoxService::Kind::Information);
    EXPECT_EQ(messages.Last().text, QStringLiteral("The summary was saved to ") + csv + QLatin1Char('.'));
}

// Cancel in the progress window, pressed while the second of four printers is handled: that
// printer is finished or left as it was, the rest are left as they were, and no printer
// holds half a block.
TEST_F(FleetRunEndToEnd, TheWindowsCancelLeavesEveryPrinterWholeOrAsItWas)
{
    VirtualPrinterProcess vps[4];
    QList<QPair<QByteArray, QString>> entries;
    for (int i = 0; i < 4; ++i) {
        // The second printer answers slowly, so that Cancel finds it in progress.
        const QStringList faults = i == 1 ? QStringList{QStringLiteral("delay=200")} : QStringList();
        ASSERT_TRUE(StartPrinter(vps[i], QStringLiteral("Wren"), {}, faults)) << vps[i].Log().toStdString();
        entries.append({"Wren W58", vps[i].PortString()});
    }
    const QByteArray factory = BlockOf(vps[0].State());
    const QString file = program.FilesDir() + QStringLiteral("wren.bin");
    const QByteArray wanted = WithPin("Wren", Wren, QStringLiteral("2468"));
    ASSERT_TRUE(SaveWrenFile(file, wanted));
    const MainWindow main = ShowMainWindow(entries);
    main.printerList->selectAll();
    files.Queue({file});
    QStringList states;
    bool cancelledMidway = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* window = qobject_cast<FleetWindow*>(QApplication::activeModalWidget());
        if (window == nullptr)
            return;
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblFleet"));
        cancelledMidway = QTest::qWaitFor([&] { return table->item(1, 2)->text() == u"Working"; }, 20000);
        window->findChild<QPushButton*>(QStringLiteral("btnFleetCancel"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Finished(); }, 30000));
        for (int row = 0; row < table->rowCount(); ++row)
            states << table->item(row, 2)->text();
        window->findChild<QPushButton*>(QStringLiteral("btnFleetClose"))->click();
    });
    main.printerList->findChild<QAction*>(QStringLiteral("actFleetApply"))->trigger();
    ASSERT_TRUE(cancelledMidway) << "the second printer was never seen in progress";
    ASSERT_EQ(states.size(), 4);
    EXPECT_EQ(states[0], QStringLiteral("Done"));
    EXPECT_TRUE(states[1] == u"Done" || states[1] == u"Cancelled (left as it was)")
        << states[1].toStdString();
    EXPECT_EQ(states.mid(2), (QStringList{QStringLiteral("Cancelled (left as it was)"),
                                          QStringLiteral("Cancelled (left as it was)")}));
    for (int i = 0; i < 4; ++i) {
        const QJsonObject state = vps[i].State();
        EXPECT_TRUE(state.value(QLatin1String("blockValid")).toBool()) << i;
        const bool done = states[i] == u"Done";
        EXPECT_EQ(BlockOf(state), done ? wanted : factory) << i;
        EXPECT_EQ(Counter(state, "blockWrites"), done ? 1 : 0) << i;
    }
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
}

} // namespace
} // namespace ppu::test
