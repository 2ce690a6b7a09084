// printer-cli run as a program against virtual printers over TCP and a pseudo-terminal.
#include "CliProgram.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

namespace ppu::test {
namespace {

// The settings of a `param get --json` by control name.
QHash<QString, QString> Settings(const CliRun& run)
{
    // toString() yields an empty string for anything but a JSON string, so a value sent as a bare
    // number would read as empty here. A reply without "settings" gives an empty hash, and a
    // control named twice keeps its later value.
    QHash<QString, QString> values;
    for (const QJsonValue& v : run.Json().toObject().value("settings").toArray())
        values.insert(v.toObject().value("control").toString(), v.toObject().value("value").toString());
    return values;
}

// GoogleTest builds a fresh fixture for each test, so each one starts its own virtual printer and
// an empty folder, and settings changed by one test do not reach the next. When Start fails, the
// fatal assertion in SetUp keeps the test body from running.
class PrinterCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plover.Start({"--family", "Plover"})) << qPrintable(plover.Log()); }
    // The command goes after the printer and port options. Tests that want a global option ahead
    // of these put it in front of the result, as in QStringList{"--json"} + On(...).
    QStringList On(const QStringList& command) const
    {
        return QStringList{"--printer", "Plover P58", "--port", plover.PortString()} + command;
    }
    VirtualPrinterProcess plover;
    QTemporaryDir dir;
};

TEST_F(PrinterCli, ExitStatusTellsUsageConnectionAndPrinterFailuresApart)
{
    // Port 0 lets the system choose a free port. Its number has to be read while the server still
    // listens, since serverPort() returns 0 afterwards; once closed, nobody answers there and a
    // connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusedPort = QStringLiteral("NET,127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // Exit status 2 stands for a command line that cannot be used and 3 for a port that cannot be
    // opened. The last row joins a well-formed port with an unknown option and still expects 2, so
    // the options are judged before the port is tried.
    const struct {
        QStringList arguments;
        int exit;
    } cases[] = {
        {{"no-such-command"}, 2},
        {{"--printer", "Plover P58", "--port", "NET,", "test"}, 2},      // malformed port string
        {{"test"}, 2},                                                   // no printer named
        {{"--printer", "Plover P58", "--port", refusedPort, "test"}, 3}, // refused connection
        {{"--printer", "Plover P58", "--port", refusedPort, "param", "get"}, 3},
        {{"--printer", "Plover P58", "--port", "NET,127.0.0.1:1", "test", "--bogus"}, 2},
    };
    // EXPECT rather than ASSERT lets the later rows run after one fails, and the trace names the
    // row that did.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].arguments.join(' ').toStdString());
        const CliRun run = Cli(cases[i].arguments);
        EXPECT_EQ(run.exit, cases[i].exit) << qPrintable(Describe(run));
        EXPECT_FALSE(run.err.isEmpty());
    }
    const CliRun refused = Cli({"--printer", "Plover P58", "--port", refusedPort, "test"});
    EXPECT_TRUE(refused.err.startsWith("Could not open the port:")) << qPrintable(refused.err);
    // Only the absence of the English opening is checked, so the test does not depend on the
    // wording of the translation.
    const CliRun japanese = Cli({"--lang", "JP", "--printer", "Plover P58", "--port", refusedPort, "test"});
    EXPECT_FALSE(japanese.err.startsWith("Could not open")) << "the message follows --lang";
}

TEST_F(PrinterCli, PrinterActionsAndTheirJson)
{
    CliRun run = Cli(On({"--json", "test"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_TRUE(run.Json().toObject().value("connected").toBool());

    // Here --json stands ahead of --printer, while the run above had it after --port; both places
    // must be accepted.
    run = Cli(QStringList{"--json"} + On({"print-length"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_TRUE(run.Json().toObject().contains("count"));
    EXPECT_TRUE(run.Json().toObject().contains("shown"));

    run = Cli(On({"config-page"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // The program may end before the printer has dealt with the bytes, so the state is polled
    // until a job appears instead of being read once.
    EXPECT_TRUE(plover.WaitForState([](const QJsonObject& s) { return !s.value("jobs").toArray().isEmpty(); })
                    .value("jobs")
                    .toArray()
                    .size() > 0);
}

// printer-cli copied into a program folder of its own with the delivered data and, when
// asked, the firmware update tool beside it.
class ProgramCopy {
public:
    // A constructor cannot use the fatal assertions, which return from the function, so the
    // outcome is gathered in copied and the test asserts it once before using the folder. Each
    // step is joined with &&, so after a failure the later steps are skipped and copied stays
    // false.
    explicit ProgramCopy(bool withTool)
    {
        CopyDeliveredData(dir.path());
        copied = QFile::copy(BuiltProgram("printer-cli"), Program());
        if (withTool) {
            QDir(dir.path()).mkpath("FWUpdate");
            QFile tool(dir.filePath("FWUpdate/Dfu Update Tool"));
            // The tool is a shell script that ends at once with status 0: enough to be found and
            // to be started, without doing anything.
            copied = copied && tool.open(QIODevice::WriteOnly) && tool.write("#!/bin/sh\nexit 0\n") > 0;
            tool.close();
            // The file is closed first so that its text is on disk, then the owner's execute right
            // is added to the rights it already has.
            copied = copied && tool.setPermissions(tool.permissions() | QFile::ExeOwner);
        }
    }
    QString Program() const { return dir.filePath("printer-cli"); }
    // The folder is deleted together with this object, so the path from Program() is good only
    // while the object lives.
    QTemporaryDir dir;
    bool copied = false;
};

// A pseudo-terminal whose line already holds the answer the program will read; what the
// program writes to it is read back with Written().
class AnsweringTerminal {
public:
    // The steps have a fixed order: the master side must be granted and unlocked before the other
    // side can be opened. Any early return leaves ok_ false, which the test checks through Ok().
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test itself.
    explicit AnsweringTerminal(const QByteArray& answer)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        // ptsname() returns a buffer that a later call may overwrite, so the name is copied into a
        // string of its own.
        device_ = QString::fromLatin1(ptsname(master_));
        // Held open so that the terminal keeps what the program wrote after it ended.
        follower_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        // Bytes written to the master side arrive as typed input and wait there until the program
        // reads them. The answer needs its line break, because a terminal in line mode hands over
        // a line only once it is complete. A short write counts as failure.
        ok_ = follower_ >= 0 && ::write(master_, answer.constData(), answer.size()) == answer.size();
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    // Both descriptors start as -1, so one that was never opened is not closed.
    ~AnsweringTerminal()
    {
        if (follower_ >= 0)
            ::close(follower_);
        if (master_ >= 0)
            ::close(master_);
    }
    bool Ok() const { return ok_; }
    const QString& Device() const { return device_; }
    // Reading takes the text out of the terminal: a second call returns only what was written
    // since the first. With the usual echo the typed answer can be part of it too, which is why
    // the tests look for a phrase and do not compare the whole text.
    QString Written()
    {
        QByteArray all;
        char buffer[4096];
        // The master side was made non-blocking, so read() returns -1 once nothing is waiting and
        // the loop ends instead of hanging.
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return QString::fromUtf8(all);
    }

private:
    int master_ = -1, follower_ = -1;
    QString device_;
    bool ok_ = false;
};

TEST_F(PrinterCli, FirmwareRequestNeedsTheUpdateToolAndAConfirmationLikeTheMainWindow)
{
    const ProgramCopy bare(false), withTool(true);
    ASSERT_TRUE(bare.copied && withTool.copied);
    // The counter is fetched anew at each call, so two calls can be compared to see whether the
    // port was opened in between.
    const auto connections = [this] { return VirtualPrinterProcess::Counter(plover.State(), "connections"); };
    const int before = connections();

    // Refused, nothing sent: the port is never opened.
    const struct {
        // A reference, because a ProgramCopy owns a temporary folder and cannot be copied; both
        // copies are declared earlier and outlive the table.
        const ProgramCopy& program;
        QStringList options;
        const char* answer; // typed on a terminal; nullptr: no terminal
        const char* says;
    } refusals[] = {
        {bare, {"--yes"}, nullptr, "update tool was not found"},
        {bare, {}, "y\n", "update tool was not found"},
        {withTool, {}, nullptr, "--yes"},
        {withTool, {}, "n\n", "Not confirmed"},
        {withTool, {}, "\n", "Not confirmed"},
    };
    // The first two rows fail for want of the tool although --yes or y was given, so the tool is
    // looked for before consent counts. With neither a terminal nor --yes the message names the
    // option to use. A bare line break counts as no.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.says);
        // Each row gets a new terminal, so an unread answer or old output cannot leak into the
        // next row. Rows without an answer leave it empty and pass an empty device name.
        std::optional<AnsweringTerminal> terminal;
        if (r.answer != nullptr) {
            terminal.emplace(r.answer);
            ASSERT_TRUE(terminal->Ok());
        }
        const CliRun run = RunCli(r.program.Program(), On(QStringList{"firmware-request"} + r.options),
                                  nullptr, terminal ? terminal->Device() : QString());
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        // When there is a terminal the messages are looked for on it, and otherwise on the error
        // stream.
        const QString said = terminal ? terminal->Written() : run.err;
        EXPECT_TRUE(said.contains(QLatin1String(r.says))) << qPrintable(said);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    }
    EXPECT_EQ(connections(), before);
    EXPECT_EQ(plover.State().value("mode").toString(), "normal");

    // Confirmed on the terminal: the question is the main window's.
    AnsweringTerminal yes("Y\n");
    ASSERT_TRUE(yes.Ok());
    // The capital Y is accepted as well. This is the first run in the test that may reach the
    // printer.
    CliRun run = RunCli(withTool.Program(), On({"firmware-request"}), nullptr, yes.Device());
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run)) << qPrintable(yes.Written());
    // The Written() in the assertion above is evaluated only when that assertion fails, so the
    // question is still there to be read.
    EXPECT_TRUE(yes.Written().contains("firmware update mode"));
    // The wait ends on any mode other than normal and the exact name is compared afterwards, so a
    // wrong mode is reported by name.
    EXPECT_EQ(
        plover.WaitForState([](const QJsonObject& s) { return s.value("mode").toString() != u"normal"; })
            .value("mode")
            .toString(),
        "firmware-update");

    // A script gives --yes and asks nothing.
    const int sent = connections();
    run = RunCli(withTool.Program(), On({"--json", "firmware-request", "--yes"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // The default of -1 keeps a missing result from passing as 0.
    EXPECT_EQ(run.Json().toObject().value("result").toInt(-1), 0);
    EXPECT_FALSE(run.err.contains("firmware update mode")) << qPrintable(run.err);
    // The printer is in firmware update mode since the previous run, so the mode cannot show that
    // this request arrived. A connection counter above the value taken just before the run does.
    EXPECT_GT(plover
                  .WaitForState([&](const QJsonObject& s) {
                      return VirtualPrinterProcess::Counter(s, "connections") > sent;
                  })
                  .value("counters")
                  .toObject()
                  .value("connections")
                  .toInt(),
              sent);
}

TEST_F(PrinterCli, ParamGetShowsEverySettingByControlWithWhatItAllows)
{
    const CliRun run = Cli(QStringList{"--json"} + On({"param", "get"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject json = run.Json().toObject();
    EXPECT_EQ(json.value("family").toString(), "Plover");
    EXPECT_EQ(json.value("form").toString(), "T_frmParaSet_Plover");
    const QJsonArray settings = json.value("settings").toArray();
    // The count is fatal because the checks below look for particular controls among these
    // entries.
    ASSERT_EQ(settings.size(), 20);
    for (const QJsonValue& v : settings) {
        const QJsonObject s = v.toObject();
        if (s.value("control").toString() == u"cmbDensity") {
            EXPECT_EQ(s.value("kind").toString(), "list");
            EXPECT_EQ(s.value("allowed").toArray().size(), 10);
        }
        // The upper bound reported here is the one the set command enforces: the next test offers
        // 70000, which is above 65535, and expects a refusal.
        if (s.value("control").toString() == u"txtStandBy") {
            EXPECT_EQ(s.value("kind").toString(), "number");
            EXPECT_EQ(s.value("upper").toInt(), 65535);
        }
    }
    // The name is compared with what the printer itself holds, not with a fixed text, so the test
    // does not depend on the printer's default name.
    EXPECT_EQ(Settings(run).value("txtBTName"),
              plover.State().value("settings").toObject().value("bluetoothName").toString());
}

TEST_F(PrinterCli, ParamSetWritesVerifiesAndRefusesWhatTheFormWouldNot)
{
    CliRun run = Cli(On({"param", "set", "cmbDensity=9", "txtBTName=Shop7"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // The values are read back by a second run of the program, so they come from the printer and
    // not from anything the first run remembered.
    run = Cli(QStringList{"--json"} + On({"param", "get"}));
    EXPECT_EQ(Settings(run).value("cmbDensity"), "9");
    EXPECT_EQ(Settings(run).value("txtBTName"), "Shop7");

    // Taken after the successful set, when the density is 9. The block is the printer's raw
    // settings, so a change in any setting it holds would show.
    const QByteArray before = plover.State().value("block").toString().toLatin1();
    for (const char* refused :
         {"txtStandBy=70000", "cmbBaudrate=1200", "txtNoSuch=1", "chkAutoConnect=maybe"}) {
        SCOPED_TRACE(refused);
        // A valid assignment comes first on purpose. If assignments were written one by one, the
        // density would go from 9 to 2 before the refusal; the unchanged block at the end shows
        // that all are checked before any is written.
        run = Cli(On({"param", "set", "cmbDensity=2", refused}));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_FALSE(run.err.isEmpty());
    }
    // The refusal must tell the user the limit and not merely that the value is wrong.
    EXPECT_TRUE(Cli(On({"param", "set", "txtStandBy=70000"})).err.contains("65535"));
    EXPECT_EQ(plover.State().value("block").toString().toLatin1(), before) << "nothing was written";
}

TEST_F(PrinterCli, BackupRestoreAndDiffChangeNothingButTheRestoredSettings)
{
    const QString file = dir.filePath("plover.bin");
    CliRun run = Cli(On({"param", "backup", file}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.size(), 256);
    // The description lies beside the raw block under the full file name with .json added, here
    // plover.bin.json. Restore relies on it, as the next test shows by changing the family in it.
    QFile description(file + ".json");
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(description.readAll()).object();
    EXPECT_EQ(saved.value("family").toString(), "Plover");
    EXPECT_EQ(saved.value("printer").toString(), "Plover P58");
    EXPECT_FALSE(saved.value("date").toString().isEmpty());
    const QJsonObject original = plover.State();

    // Exactly two settings are moved away from the backup, and the diff below must report these
    // two and nothing else.
    ASSERT_EQ(Cli(On({"param", "set", "cmbDensity=1", "txtStandBy=42"})).exit, 0);
    run = Cli(QStringList{"--json"} + On({"param", "diff", file}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    QStringList differing;
    for (const QJsonValue& d : run.Json().toObject().value("differences").toArray())
        differing << d.toObject().value("control").toString();
    differing.sort();
    // The names are sorted first so that the order of the report does not matter. The extra
    // parentheses keep the macro from taking the comma inside the braces as one between its
    // arguments.
    EXPECT_EQ(differing, (QStringList{"cmbDensity", "txtStandBy"}));

    run = Cli(On({"param", "restore", file}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // The whole block is compared with the state from before the change, so settings other than
    // the two changed ones must be intact as well.
    EXPECT_EQ(plover.State().value("block").toString(), original.value("block").toString());
    EXPECT_TRUE(Cli(On({"param", "diff", file})).out.contains("No differences"));
}

TEST_F(PrinterCli, ABackupThatDoesNotFitThePrinterIsRefused)
{
    const QString file = dir.filePath("plover.bin");
    ASSERT_EQ(Cli(On({"param", "backup", file})).exit, 0);
    const QJsonObject before = plover.State();

    // Another family's backup.
    QFile description(file + ".json");
    ASSERT_TRUE(description.open(QIODevice::ReadWrite));
    QJsonObject json = QJsonDocument::fromJson(description.readAll()).object();
    json.insert("family", "Egret");
    // Emptying the file also brings the position back to the start, so the new text replaces the
    // old and no tail of it remains.
    description.resize(0);
    description.write(QJsonDocument(json).toJson());
    // Closing writes out the buffered text before the program opens the file.
    description.close();
    CliRun run = Cli(On({"param", "restore", file}));
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    EXPECT_TRUE(run.err.contains("Egret")) << qPrintable(run.err);

    // A damaged block.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    QByteArray block = raw.readAll();
    // XOR with a value other than zero changes a byte whatever it held: 0x00 becomes 0x5A and 0x5A
    // becomes 0x00. The length stays the same.
    block[100] = static_cast<char>(block[100] ^ 0x5A);
    // Reading left the position at the end; without going back, the block would be appended
    // instead of overwritten.
    raw.seek(0);
    raw.write(block);
    raw.close();
    run = Cli(On({"param", "restore", file}));
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    EXPECT_EQ(plover.State().value("block").toString(), before.value("block").toString());
}

TEST(PrinterCliPty, ParamGetOverASerialLine)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--pty"})) << qPrintable(printer.Log());
    // For a serial line the port string is the device path followed by a comma and the speed, in
    // place of the NET form used over TCP.
    const CliRun run = Cli({"--json", "--printer", "Plover P58", "--port",
                            printer.PtyPath() + ",BAUDRATE_115200", "param", "get"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(Settings(run).value("txtBTName"),
              printer.State().value("settings").toObject().value("bluetoothName").toString());
}

TEST(PrinterCliLists, PrintersAndModelsComeFromTheListAndTheCatalogue)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("PrinterList.txt");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Plover P58|NET|NET,127.0.0.1:9101\r\nEgret E4|USB|USB\r\n");
    file.close();
    CliRun run = Cli({"--json", "--list", list, "printers"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonArray printers = run.Json().toArray();
    ASSERT_EQ(printers.size(), 2);
    EXPECT_EQ(printers[1].toObject().value("name").toString(), "Egret E4");
    EXPECT_EQ(printers[0].toObject().value("port").toString(), "NET,127.0.0.1:9101");

    run = Cli({"--json", "models"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // Without this flag a catalogue lacking the Egret E4 would pass, since the checks inside the
    // loop would not run.
    bool sawEgret = false;
    for (const QJsonValue& v : run.Json().toArray()) {
        const QJsonObject m = v.toObject();
        if (m.value("name").toString() == u"Egret E4") {
            sawEgret = true;
            EXPECT_EQ(m.value("language").toString(), "TSPL");
            EXPECT_EQ(m.value("form").toString(), "T_frmParaSet_Egret");
        }
    }
    EXPECT_TRUE(sawEgret);

    // With --printer alone the list gives the port.
    run = Cli({"--list", list, "--printer", "Nobody", "test"});
    // Nobody is not on the list, so there is no port to be found; that is a usage error, 2, and
    // not a failed connection, 3.
    EXPECT_EQ(run.exit, 2) << qPrintable(Describe(run));
}

} // namespace
} // namespace ppu::test

// The application object is created before the tests and outlives them, since Qt's process and
// socket classes expect one. InitGoogleTest takes its own options out of the arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
