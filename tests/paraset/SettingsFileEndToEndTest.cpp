// Settings files in the parameter forms of every family, against virtual printers over
// TCP: save, load (fill and mark without writing), refuse, compare, and the same files
// passing between the forms and printer-cli.
#include "../cli/CliProgram.h"
#include "EndToEndFixture.h"
#include "ParameterExchange.h"
#include "ParameterFamilies.h"
#include "ParameterForm.h"
#include "SettingValues.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <string>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

struct Row {
    const char* family;  // of the virtual printer
    const char* printer; // its name in the printer list
    const char* check;   // a check box the factory block has on, turned off besides the PIN
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of Row. Without it a failure would show the raw bytes of the
// struct.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.family;
}

// One test runs for each row, named after its family, so a family may appear here just once. A row
// with nullptr changes the PIN alone.
const Row rows[] = {
    {"Plover", "Plover P58", nullptr},
    {"Crane", "Crane C3", nullptr},
    {"Egret", "Egret E4", nullptr},
    {"Ibis", "Ibis I58", "chkSimplePairing"},
    {"Dove", "Dove D80", "chkSimplePairing"},
    {"Wren", "Wren W58", nullptr},
    {"Finch", "Finch F58", "chkSimplePairing"},
    {"Quail", "Quail Q80", nullptr},
    {"Robin", "Robin R58", "chkSimplePairing"},
    {"Gull", "Gull G80", nullptr},
    {"Kite", "Kite Z4", nullptr},
};

// An unreadable file gives an empty array, not a failure of its own; callers have to check the
// content they get.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a pair as a hand edit would: the block sealed, the description naming `family`
// and holding the block.
void WritePair(const QString& path, const QByteArray& block, const QString& family)
{
    // Seals the block itself, in the file as well as in the description, so callers can pass a
    // block they have altered. The description goes beside the block under the same name with
    // .json added.
    QFile bin(path);
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write(SealedBlock(block));
    bin.close();
    QFile json(path + QStringLiteral(".json"));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"family", family},
                                         {"block", QString::fromLatin1(SealedBlock(block).toHex())}})
                   .toJson());
}

class SettingsFileEndToEnd : public ParasetEndToEnd, public ::testing::WithParamInterface<Row> {
protected:
    QString Path(const char* name) const { return program.FilesDir() + QLatin1String(name); }

    // Opens the parameter form by its button and runs `act` on it once the block has been read. A
    // failed ASSERT in here leaves just the inner lambda: `act` is then skipped, but the calling
    // test goes on after OpenForm.
    void OpenForm(const MainWindow& main, const std::function<void(ParameterForm& form)>& act)
    {
        WithForm([&] { main.parameterButton->click(); },
                 [&](QWidget& widget) {
                     auto* form = qobject_cast<ParameterForm*>(&widget);
                     ASSERT_NE(form, nullptr);
                     ASSERT_TRUE(form->BlockRead()) << messages.Last().text.toStdString();
                     act(*form);
                 });
    }

    QString Pin(ParameterForm& form) { return form.Control<QLineEdit>(QStringLiteral("txtBTPWD"))->text(); }

    // Picks `path` in the file dialog that `button` opens.
    void Press(ParameterForm& form, const char* button, const QString& path)
    {
        // The answer has to be queued before the click, because click() runs the button's handler
        // before it returns.
        files.Queue({path});
        form.findChild<QPushButton*>(QLatin1String(button))->click();
    }
};

// Takes one PIN change, and for some families a check box as well, through the whole circle:
// backup by the command line, save from the form, refused files, load, compare, write, and back to
// the factory block from the backup. The steps build on each other, as the counts of block writes
// and the final state depend on what ran before.
TEST_P(SettingsFileEndToEnd, SavesLoadsMarksRefusesAndComparesLikePrinterCli)
{
    const Row& row = GetParam();
    VirtualPrinterProcess vp;
    ASSERT_TRUE(StartPrinter(vp, QString::fromLatin1(row.family))) << vp.Log().toStdString();
    // Read before anything is changed; the last two checks compare the printer and the backup file
    // with it.
    const QByteArray factory = BlockOf(vp.State());
    const MainWindow main = ShowMainWindow({{row.printer, vp.PortString()}});
    ClickRow(main.printerList, 0);
    ASSERT_EQ(printer.ActivePrinter.PrinterName, QLatin1String(row.printer));
    const QStringList cliPrinter = {QStringLiteral("--port"), vp.PortString(), QStringLiteral("--printer"),
                                    QString::fromLatin1(row.printer)};
    const QString cliFile = Path("cli.bin"), formFile = Path("form.bin");
    const CliRun backup = Cli(cliPrinter + QStringList{"param", "backup", cliFile});
    ASSERT_EQ(backup.exit, 0) << Describe(backup).toStdString();

    // The controls expected to be marked after a load. The list is sorted, as are the marks read
    // from the form, so the order of the controls does not matter.
    QStringList changed = {QStringLiteral("txtBTPWD")};
    if (row.check != nullptr)
        changed << QString::fromLatin1(row.check);
    changed.sort();

    // Save writes what the form shows, not the printer.
    OpenForm(main, [&](ParameterForm& form) {
        // The factory PIN is 0000. Turning it into 4321 in the form, without pressing Set, makes
        // the saved file differ from the printer in a known way.
        EXPECT_EQ(Pin(form), u"0000");
        form.Control<QLineEdit>(QStringLiteral("txtBTPWD"))->setText(QStringLiteral("4321"));
        if (row.check != nullptr)
            form.Control<QCheckBox>(QString::fromLatin1(row.check))->setChecked(false);
        Press(form, "btnSaveFile", formFile);
        ASSERT_FALSE(messages.boxes.isEmpty());
        EXPECT_EQ(messages.Last().kind, Kind::Information) << messages.Last().text.toStdString();
    });
    EXPECT_EQ(Counter(vp.State(), "blockWrites"), 0);
    // Emptied so that the checks below do not take the box from saving for a new one.
    messages.boxes.clear();

    // Files that do not fit are refused with the reason, and fill nothing.
    const QByteArray saved = ReadAll(formFile);
    // Also catches a file that could not be read, since ReadAll then returns nothing.
    ASSERT_TRUE(IsSealedBlock(saved));
    // The block is the good one just saved and the family name alone is wrong, so the refusal can
    // be put down to the name.
    WritePair(Path("other.bin"), saved, QStringLiteral("Heron"));
    const FormSchema* schema = FormSchemaForPrinter(catalogue, printer.ActivePrinter.PrinterName);
    ASSERT_NE(schema, nullptr);
    const std::vector<ControlSchema> offered =
        ControlsFor(*schema, {printer.ActivePrinter.PrinterName, catalogue, texts});
    QByteArray unoffered = saved;
    // Looks for a byte whose value 0xFE no control offers, as the offsets differ between the
    // families. Each round starts again from the saved block, so the result differs from it in one
    // byte apart from the seal. If no offset fits, the assertion after the loop stops the test.
    for (int offset = 1; offset < 254; ++offset) {
        unoffered = saved;
        unoffered[offset] = '\xFE';
        if (UnofferedValue(*schema, offered, SealedBlock(unoffered)).Refused())
            break;
    }
    ASSERT_TRUE(UnofferedValue(*schema, offered, SealedBlock(unoffered)).Refused());
    WritePair(Path("unoffered.bin"), unoffered, schema->family);
    // No step writes missing.bin, so it stands for a file that is not there.
    const struct {
        const char* file;
        const char* reason; // the start of the English message
    } refused[] = {
        {"other.bin", "was made from a printer of the Heron family"},
        {"unoffered.bin", "holds a value the parameter form does not offer"},
        {"missing.bin", "Cannot read"},
    };

    OpenForm(main, [&](ParameterForm& form) {
        for (const auto& r : refused) {
            Press(form, "btnLoadFile", Path(r.file));
            ASSERT_FALSE(messages.boxes.isEmpty()) << r.file;
            EXPECT_EQ(messages.Last().kind, Kind::Error);
            EXPECT_TRUE(messages.Last().text.contains(QLatin1String(r.reason)))
                << messages.Last().text.toStdString();
            // The form was opened anew and shows the printer's PIN; a refused file that had filled
            // the controls would show 4321 here.
            EXPECT_EQ(Pin(form), u"0000") << r.file;
            EXPECT_TRUE(form.MarkedControls().isEmpty()) << r.file;
        }
        messages.boxes.clear();

        // Load fills and marks what differs from the printer; Compare lists the same.
        Press(form, "btnLoadFile", formFile);
        // The streamed part is evaluated just when the check fails, which means there is a last
        // box to read.
        EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
        EXPECT_EQ(Pin(form), u"4321");
        QStringList marked = form.MarkedControls();
        marked.sort();
        EXPECT_EQ(marked, changed);
        EXPECT_EQ(Counter(vp.State(), "blockWrites"), 0);

        Press(form, "btnCompareFile", formFile);
        auto* table = form.findChild<QTableWidget*>(QStringLiteral("tblDifferences"));
        ASSERT_NE(table, nullptr);
        QStringList lines;
        // Each table row becomes one line of setting, printer value and file value, so the PIN
        // reads PIN|0000|4321. Joined and sorted lines can be compared in one go.
        for (int i = 0; i < table->rowCount(); ++i)
            lines << QStringList{table->item(i, 0)->text(), table->item(i, 1)->text(),
                                 table->item(i, 2)->text()}
                         .join(u'|');
        lines.sort();
        QStringList expected = {QStringLiteral("PIN|0000|4321")};
        if (row.check != nullptr)
            expected << form.CaptionOf(QString::fromLatin1(row.check)) + QStringLiteral("|On|Off");
        expected.sort();
        EXPECT_EQ(lines, expected);
        table->window()->close();

        // The first write to the printer in this test: Set sends what the load has filled in.
        form.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
    });
    const QJsonObject state = ExpectOneBlockWritten(vp);
    EXPECT_EQ(BlockOf(state), saved) << "the printer holds what the form saved";

    // printer-cli reads the form's file, and the form reads printer-cli's.
    CliRun diff = Cli(cliPrinter + QStringList{"param", "diff", formFile});
    // The printer now holds the very block in the form's file, so the command line has no
    // difference to report.
    EXPECT_EQ(diff.exit, 0) << Describe(diff).toStdString();
    EXPECT_TRUE(diff.out.contains(QLatin1String("No differences"))) << Describe(diff).toStdString();
    messages.boxes.clear();
    OpenForm(main, [&](ParameterForm& form) {
        Press(form, "btnLoadFile", cliFile);
        EXPECT_EQ(Pin(form), u"0000");
        QStringList marked = form.MarkedControls();
        marked.sort();
        // The same controls are marked as before, because the two blocks are the same pair with
        // the roles exchanged: the printer has 4321 and the file 0000.
        EXPECT_EQ(marked, changed);
        form.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
    });
    // The printer runs in another process, so the test waits for its count to reach 2: one write
    // from the form's own file and one from the backup.
    EXPECT_EQ(BlockOf(vp.WaitForState([](const QJsonObject& s) { return Counter(s, "blockWrites") >= 2; })),
              factory);
    // The backup holds the plain block, and loading it into the form has not altered it.
    EXPECT_EQ(ReadAll(cliFile), factory);
}

// The family becomes the suffix of the test name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryFamily, SettingsFileEndToEnd, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.family);
                         });

} // namespace
} // namespace ppu::test
