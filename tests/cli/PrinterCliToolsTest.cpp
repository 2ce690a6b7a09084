// printer-cli's test tools, downloads and TSPL file commands run as a program against
// virtual printers over TCP and a pseudo-terminal.
#include "CliProgram.h"
#include "LoopbackPeer.h"
#include "VirtualPrinterProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

// Every text printed in the jobs of a state dump.
QStringList PrintedTexts(const QJsonObject& state)
{
    // Texts keep the order of the jobs and of the texts within a job. A job without texts adds
    // nothing.
    QStringList texts;
    for (const QJsonValue& job : state.value("jobs").toArray()) {
        for (const QJsonValue& text : job.toObject().value("texts").toArray())
            texts << text.toObject().value("text").toString();
    }
    return texts;
}

// Waits until the printer has printed a text holding `what`; the dump of that moment.
QJsonObject WaitForPrinted(VirtualPrinterProcess& printer, const QString& what)
{
    // The texts are joined with line breaks, so a phrase is found within one text but not across
    // the end of one and the start of the next.
    return printer.WaitForState(
        [&](const QJsonObject& s) { return PrintedTexts(s).join(u'\n').contains(what); });
}

// A counter missing from the dump reads as 0, the same as one that has not counted anything yet.
int Counter(const QJsonObject& state, const char* name)
{
    return state.value("counters").toObject().value(QLatin1String(name)).toInt();
}

// The file is closed and its content written out when the function returns, so the path can go
// straight to another process. An existing file of that name is replaced.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// A printer of the family on a loopback port, and printer-cli's arguments for it.
class CliPrinter {
public:
    // A constructor cannot use fatal assertions, so the result is kept and each test asserts
    // Started() before it asks for arguments, which need the port of a running printer.
    CliPrinter(const char* family, const char* name) : name_(QString::fromLatin1(name))
    {
        started_ = printer.Start({"--family", family});
    }
    CliPrinter(const char* family, const char* name, const QStringList& options)
        : name_(QString::fromLatin1(name))
    {
        started_ = printer.Start(QStringList{"--family", family} + options);
    }
    bool Started() const { return started_; }
    // Every command built here asks for JSON. Tests that look at the plain output put their
    // arguments together themselves.
    QStringList On(const QStringList& command) const
    {
        return QStringList{"--json", "--printer", name_, "--port", printer.PortString()} + command;
    }
    VirtualPrinterProcess printer;

private:
    QString name_;
    bool started_ = false;
};

TEST(PrinterCliTestTools, PlainTextCodePageAndConsoleOnAnEscPrinter)
{
    CliPrinter plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.printer.Log());

    CliRun run = Cli(plover.On({"print-text", "Hello\nWorld"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("job").toString(), "plain");
    EXPECT_EQ(run.Json().toObject().value("language").toString(), "ESC");
    // World is the last line sent, so once it has been printed Hello must be in the same dump.
    const QStringList printed = PrintedTexts(WaitForPrinted(plover.printer, "World"));
    EXPECT_TRUE(printed.contains("Hello") && printed.contains("World")) << qPrintable(printed.join('|'));
    run = Cli(plover.On({"print-text", "Hello", "--width", "40"}));
    EXPECT_EQ(run.exit, 2) << "a plain test text has no label size";

    run = Cli(plover.On({"codepage"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_TRUE(run.Json().toObject().value("offered").toArray().contains(QJsonValue("WPC1252")));
    // The name is given in small letters and reported back in its listed spelling, so case does
    // not matter in the lookup. The bytes sent are ESC t followed by the page number, here 2,
    // which the printer's state then shows.
    run = Cli(plover.On({"codepage", "pc850(multilingual)"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("codePage").toString(), "PC850(Multilingual)");
    EXPECT_EQ(run.Json().toObject().value("sent").toString(), "1B 74 02");
    // printer-cli ends once the bytes are written; the printer takes them a moment later.
    EXPECT_EQ(
        plover.printer.WaitForState([](const QJsonObject& s) { return s.value("codePage").toInt() == 2; })
            .value("codePage")
            .toInt(),
        2);
    // The command line is well formed, so this is 1 and not 2. The message lists what this printer
    // does offer.
    run = Cli(plover.On({"codepage", "CP850"}));
    EXPECT_EQ(run.exit, 1) << "a name only the CPCL printers are offered";
    EXPECT_TRUE(run.err.contains("WPC1252")) << qPrintable(run.err);

    // DLE EOT 1: the printer is ready.
    run = Cli(plover.On({"console", "0x10,0x04", "01", "--read", "1"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject console = run.Json().toObject();
    EXPECT_EQ(console.value("sent").toString(), "10 04 01");
    EXPECT_EQ(console.value("bytes").toInt(), 3);
    EXPECT_EQ(console.value("received").toInt(), 1);
    EXPECT_EQ(console.value("answer").toString(), "12");

    // The count is taken before the bad command. 1B alone would be valid, so an unchanged count
    // shows that the whole line is parsed before the first byte goes out.
    const int received = Counter(plover.printer.State(), "bytesReceived");
    run = Cli(plover.On({"console", "1B", "1G"}));
    EXPECT_EQ(run.exit, 2) << qPrintable(Describe(run));
    EXPECT_EQ(run.err.trimmed(), "Command Error!1|1G");
    EXPECT_EQ(Counter(plover.printer.State(), "bytesReceived"), received)
        << "nothing is sent after a bad token";

    // The printer sends nothing of its own accord.
    run = Cli(plover.On({"read", "4"}));
    // Silence is no failure for read: it ends with 0 and reports nothing received. The console
    // command with --read does fail on a silent printer, with 4, as a later test shows.
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("received").toInt(), 0);
}

// Sends the bytes handed to Serve and then reads until the client closes, with a time limit, so
// that this side does not end the connection while the program may still be reading.
void SendTwoBytes(LoopbackPeer::Connection& c)
{
    c.SendAll(c.Given());
    c.ReadUntilClosed(5000);
}

TEST(PrinterCliTestTools, ReadShowsWhatThePrinterSentInHexadecimal)
{
    LoopbackPeer peer;
    peer.Serve(SendTwoBytes, 1, QByteArray("\x12\xAB", 2));
    // Sixteen bytes are asked for and two arrive; a short answer is still a success and is shown
    // as far as it came. Without --json the output is just the bytes.
    const CliRun run = Cli({"--printer", "Plover P58", "--port", peer.PortString(), "read", "16"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.out.trimmed(), "12 AB");
}

TEST(PrinterCliTestTools, TsplLabelKeepsToTheLabelDialogsLimits)
{
    CliPrinter egret("Egret", "Egret E4");
    ASSERT_TRUE(egret.Started()) << qPrintable(egret.printer.Log());

    CliRun run = Cli(egret.On({"print-text", "AB\nCD", "--width", "50", "--height", "40"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject json = run.Json().toObject();
    EXPECT_EQ(json.value("job").toString(), "label");
    EXPECT_EQ(json.value("width").toInt(), 50);
    EXPECT_EQ(json.value("height").toInt(), 40);
    EXPECT_EQ(json.value("lines").toInt(), 2);
    // CD is the second line of the label, so waiting for it means that the label was printed
    // whole.
    const QJsonObject state = WaitForPrinted(egret.printer, "CD");
    const QJsonObject label = state.value("jobs").toArray().last().toObject();
    EXPECT_EQ(label.value("kind").toString(), "label");
    // The width is given in millimetres and the printer works in dots, 8 to the millimetre here:
    // 50 mm make 400 dots.
    EXPECT_EQ(label.value("widthDots").toInt(), 50 * 8);

    // A number outside the printer's limits ends with 1, and text that is no number, such as 4cm,
    // with 2. The width of 109 lies just past the widest paper of 108 mm.
    const struct {
        QStringList size;
        int exit;
    } refused[] = {
        {{"--width", "109"}, 1}, // the Egret E4 takes paper 108 mm wide
        {{"--width", "9"}, 1},
        {{"--height", "211"}, 1},
        {{"--height", "4cm"}, 2},
    };
    const int labels = Counter(egret.printer.State(), "labelsPrinted");
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << refused[i].size.join(' ').toStdString());
        run = Cli(egret.On(QStringList{"print-text", "AB"} + refused[i].size));
        EXPECT_EQ(run.exit, refused[i].exit) << qPrintable(Describe(run));
        // The message opens with the option at fault, --width or --height, which is the first
        // entry of the row.
        EXPECT_TRUE(run.err.startsWith(refused[i].size.front())) << qPrintable(run.err);
    }
    EXPECT_EQ(Counter(egret.printer.State(), "labelsPrinted"), labels) << "nothing printed";
}

TEST(PrinterCliTestTools, CpclPrinterGetsTheCountryJob)
{
    CliPrinter crane("Crane", "Crane C3");
    ASSERT_TRUE(crane.Started()) << qPrintable(crane.printer.Log());
    CliRun run = Cli(crane.On({"codepage"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_TRUE(run.Json().toObject().value("offered").toArray().contains(QJsonValue("CP850")));
    run = Cli(crane.On({"codepage", "CP850"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // These bytes are the letters CP850 followed by CR LF: 43 is C, 50 is P, then 38 35 30 are the
    // digits. Only the end is compared, which leaves the rest of the job open.
    EXPECT_TRUE(run.Json().toObject().value("sent").toString().endsWith("43 50 38 35 30 0D 0A"));
    // This printer is told the page by name, so its state holds a name where the ESC printer's
    // holds a number.
    EXPECT_EQ(
        crane.printer
            .WaitForState([](const QJsonObject& s) { return s.value("countryName").toString() == "CP850"; })
            .value("countryName")
            .toString(),
        "CP850");
}

TEST(PrinterCliDownloads, FontGoesInAcknowledgedPacketsAndPrintsItsTestLine)
{
    CliPrinter plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.printer.Log());
    QTemporaryDir dir;
    QByteArray font(3000, '\0');
    // Multiples of 7, cut to one byte, run through all 256 values before they repeat, so the
    // transfer has to carry any byte unchanged, zeros and control codes included.
    for (int i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(i * 7);
    const QString path = WriteFile(dir, "font.bin", font);

    const CliRun run = Cli(plover.On({"font", path, "--print-test"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject json = run.Json().toObject();
    EXPECT_EQ(json.value("bytes").toInt(), 3000);
    // 3000 bytes in packets of 1024 make two full packets and a last one of 952.
    EXPECT_EQ(json.value("packets").toInt(), 3);
    EXPECT_EQ(json.value("packetSize").toInt(), 1024);
    EXPECT_TRUE(json.value("printedTest").toBool());
    // The test line is asked for after the font, so the dump that shows it should show the stored
    // font too.
    const QJsonObject state = WaitForPrinted(plover.printer, "Print test text.");
    const QJsonArray fonts = state.value("fonts").toArray();
    ASSERT_EQ(fonts.size(), 1);
    // The printer's hash is compared with that of the file, so a lost, added or altered byte in
    // any packet would be noticed.
    EXPECT_EQ(fonts[0].toObject().value("sha256").toString(),
              QString::fromLatin1(QCryptographicHash::hash(font, QCryptographicHash::Sha256).toHex()));
}

TEST(PrinterCliDownloads, ImagesAreStoredAndTheSingleOnePrinted)
{
    CliPrinter plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.printer.Log());
    QTemporaryDir dir;
    const QString picture = WriteFile(dir, "logo.pbm", Picture());
    const QString notAPicture = WriteFile(dir, "notes.txt", "not a picture");

    CliRun run = Cli(plover.On({"images", notAPicture}));
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    // Both refusals here name a picture that can be stored, so the counter staying at 0 shows that
    // the options are checked before anything is sent.
    run = Cli(plover.On({"images", picture, picture, "--print"}));
    EXPECT_EQ(run.exit, 2) << "the image window prints only a single image";
    run = Cli(plover.On({"images", picture, "--print", "--align", "middle"}));
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(Counter(plover.printer.State(), "imagesDefined"), 0) << "nothing was stored";

    run = Cli(plover.On({"images", picture, "--print", "--align", "center"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject json = run.Json().toObject();
    EXPECT_EQ(json.value("stored").toInt(), 1);
    EXPECT_TRUE(json.value("printed").toBool());
    EXPECT_EQ(json.value("align").toString(), "center");
    EXPECT_EQ(json.value("images").toArray().size(), 1);
    // The virtual printer reports a printed stored image as a text of this form, which lets the
    // same wait serve for images.
    const QJsonObject state = WaitForPrinted(plover.printer, "NV image 1");
    EXPECT_EQ(state.value("images").toArray().size(), 1);
    EXPECT_EQ(Counter(state, "imagesPrinted"), 1);
}

// A TSPL program as the printer stores it: the file holds the name and the lines after
// "DOWNLOAD F,".
QByteArray Program(const char* name, const char* text)
{
    // The name in quotes comes first and is what the printer files the program under; EOP ends it.
    // The text differs from one program to another, so the printed label tells which file was run.
    // Starting with a QByteArray makes + join the pieces, which it could not do with plain
    // character pointers.
    return QByteArray("\"") + name + "\"\r\nSIZE 40 mm,20 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"" + text +
           "\"\r\nPRINT 1\r\nEOP\r\n";
}

// Anything that is not an array gives an empty list, so a missing field and an empty one look the
// same here.
QStringList Names(const QJsonValue& array)
{
    QStringList names;
    for (const QJsonValue& v : array.toArray())
        names << v.toString();
    return names;
}

TEST(PrinterCliFiles, DownloadListRunAndDeleteInBothMemories)
{
    CliPrinter egret("Egret", "Egret E4");
    ASSERT_TRUE(egret.Started()) << qPrintable(egret.printer.Log());
    QTemporaryDir dir;
    const QString demo = WriteFile(dir, "demo.bas", Program("DEMO.BAS", "FROM FLASH"));
    const QString scratch = WriteFile(dir, "scratch.bas", Program("SCRATCH.BAS", "FROM DRAM"));

    // Without an option the file goes to flash. On disk it is demo.bas; the printer lists it as
    // DEMO.BAS, the name in its first line.
    CliRun run = Cli(egret.On({"files", "download", demo}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("memory").toString(), "flash");
    // The count covers the whole file, with the line that holds the name.
    EXPECT_EQ(run.Json().toObject().value("bytes").toInt(), QFileInfo(demo).size());
    EXPECT_EQ(Names(run.Json().toObject().value("files")), QStringList{"DEMO.BAS"});
    run = Cli(egret.On({"files", "download", "--dram", scratch}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));

    // A plain file names no file: refused unless it may go under its own name.
    const QString plain = WriteFile(dir, "notes.txt", "plain text\r\n");
    run = Cli(egret.On({"files", "download", "--dram", plain}));
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    EXPECT_TRUE(run.err.contains("--own-name") && run.err.contains("NOTES.TXT")) << qPrintable(run.err);
    run = Cli(egret.On({"files", "download", "--dram", "--own-name", plain}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // --own-name stores the file under its disk name in capitals, notes.txt becoming NOTES.TXT,
    // and the list shows it after the file stored earlier.
    EXPECT_EQ(Names(run.Json().toObject().value("files")), (QStringList{"SCRATCH.BAS", "NOTES.TXT"}));
    // Removed again so that the checks below find SCRATCH.BAS alone in DRAM.
    run = Cli(egret.On({"files", "delete", "--dram", "NOTES.TXT"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));

    run = Cli(egret.On({"files", "list", "--dram"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("memory").toString(), "dram");
    EXPECT_EQ(Names(run.Json().toObject().value("files")), QStringList{"SCRATCH.BAS"});
    EXPECT_EQ(run.Json().toObject().value("space").toObject().value("total").toInt(), 512 * 1024);

    // Asked without a memory, space reports both. The free flash must be below the full 4 MiB
    // because DEMO.BAS is stored there.
    run = Cli(egret.On({"files", "space"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonObject space = run.Json().toObject();
    EXPECT_EQ(space.value("flash").toObject().value("total").toInt(), 4 * 1024 * 1024);
    EXPECT_EQ(space.value("dram").toObject().value("total").toInt(), 512 * 1024);
    EXPECT_LT(space.value("flash").toObject().value("free").toInt(), 4 * 1024 * 1024);

    // No memory is named, yet the file is found in DRAM and the answer says so. Delete does not
    // search like this, as the refusals below show.
    run = Cli(egret.On({"files", "run", "SCRATCH.BAS"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("memory").toString(), "dram");
    WaitForPrinted(egret.printer, "FROM DRAM");

    // Taken after NOTES.TXT was deleted, so the comparison below concerns only the two refused
    // commands.
    const int deleted = Counter(egret.printer.State(), "filesDeleted");
    for (const QStringList& refused :
         {QStringList{"run", "NOPE.BAS"}, QStringList{"delete", "SCRATCH.BAS"}}) {
        SCOPED_TRACE(refused.join(' ').toStdString());
        run = Cli(egret.On(QStringList{"files"} + refused));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run)); // SCRATCH.BAS is in DRAM, not flash
    }
    EXPECT_EQ(Counter(egret.printer.State(), "filesDeleted"), deleted);

    run = Cli(egret.On({"files", "delete", "DEMO.BAS"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(Names(run.Json().toObject().value("deleted")), QStringList{"DEMO.BAS"});
    EXPECT_TRUE(Names(run.Json().toObject().value("files")).isEmpty());
    // --all is confined to the memory named: it reports just SCRATCH.BAS. Flash was emptied by the
    // previous delete, so the printer then holds no files at all.
    run = Cli(egret.On({"files", "delete", "--all", "--dram"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(Names(run.Json().toObject().value("deleted")), QStringList{"SCRATCH.BAS"});
    EXPECT_TRUE(egret.printer.State().value("files").toArray().isEmpty());
}

TEST(PrinterCliFiles, FunctionsTheMainWindowDoesNotOfferAreRefused)
{
    QTemporaryDir dir;
    // The file exists and is not empty, so a refusal cannot be put down to a missing or empty
    // file.
    const QString file = WriteFile(dir, "any.bin", "x");
    const struct {
        const char* printer;
        QStringList command;
    } cases[] = {
        {"Plover P58", {"files", "list"}}, // an ESC printer has no file memories
        {"Crane C3", {"font", file}},
        {"Kite Z4", {"codepage", "WPC1252"}},
        {"Ibis I58", {"images", file}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].printer);
        // Nothing listens on the port: a refusal comes before any connection.
        const CliRun run =
            Cli(QStringList{"--printer", cases[i].printer, "--port",
                            QStringLiteral("NET,127.0.0.1:%1").arg(LoopbackPeer::UnusedPort())} +
                cases[i].command);
        // A command that tried the port would end with 3, so 1 shows that the printer's abilities
        // were checked first.
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains(cases[i].printer)) << qPrintable(run.err);
    }
}

TEST(PrinterCliFailures, RefusedConnectionUnreadableFilesAndSilentPrinters)
{
    QTemporaryDir dir;
    const QString picture = WriteFile(dir, "logo.pbm", Picture());
    const QString refused = QStringLiteral("NET,127.0.0.1:%1").arg(LoopbackPeer::UnusedPort());
    const QString missing = dir.filePath("missing.bin");
    const QString folder = dir.path(); // exists, but cannot be read as a file
    const QString empty = WriteFile(dir, "empty.bin", QByteArray());
    // The name says picture but the content is text, so the program has to judge the file by what
    // it holds.
    const QString notes = WriteFile(dir, "notes.png", "plain text, not a picture");

    // This printer takes the connection and then does not answer, which sets a missing answer, 4,
    // apart from a refused connection, 3.
    CliPrinter silent("Egret", "Egret E4", {"--fault", "silent"});
    ASSERT_TRUE(silent.Started()) << qPrintable(silent.printer.Log());
    const QString silentPort = silent.printer.PortString();

    // Exit status 1 is a refused input, 2 a usage error, 3 a failed connection and 4 a missing
    // answer. Rows that pair the refused port with 1 or 2 show that the input is checked before
    // the port, or they would end with 3. The picture given as a font ends with 3, so any readable
    // file with content passes as a font.
    const struct {
        const char* printer;
        QString port;
        QStringList command;
        int exit;
    } cases[] = {
        {"Plover P58", refused, {"print-text", "Hi"}, 3},
        {"Plover P58", refused, {"codepage", "WPC1252"}, 3},
        {"Plover P58", refused, {"console", "1B", "40"}, 3},
        {"Plover P58", refused, {"read", "1"}, 3},
        {"Plover P58", refused, {"font", picture}, 3},
        {"Plover P58", refused, {"images", picture}, 3},
        {"Egret E4", refused, {"files", "list"}, 3},
        {"Egret E4", refused, {"print-text", "Hi"}, 3},
        {"Plover P58", refused, {"font", missing}, 1},
        {"Plover P58", refused, {"font", folder}, 1},
        {"Plover P58", refused, {"font", empty}, 1}, // refused before the port is opened
        {"Plover P58", refused, {"images", missing}, 1},
        {"Plover P58", refused, {"images", picture, notes}, 1}, // no picture: refused before the port
        {"Egret E4", refused, {"files", "download", missing}, 1},
        {"Egret E4", silentPort, {"files", "download", folder}, 1},
        {"Plover P58", refused, {"read", "many"}, 2},
        {"Plover P58", refused, {"read", "1", "2"}, 2},
        {"Plover P58", refused, {"console", "1B", "--read", "0"}, 1},
        {"Egret E4", silentPort, {"files", "list"}, 4},
        {"Egret E4", silentPort, {"console", "1B", "21", "3F", "--read", "1"}, 4},
        {"Egret E4", silentPort, {"font", picture}, 4},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].command.join(' ').toStdString());
        const CliRun run =
            Cli(QStringList{"--printer", cases[i].printer, "--port", cases[i].port} + cases[i].command);
        EXPECT_EQ(run.exit, cases[i].exit) << qPrintable(Describe(run));
        EXPECT_FALSE(run.err.trimmed().isEmpty());
        // A failure leaves the output stream empty, so a script reading it does not mistake an
        // error message for data.
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    }
    const CliRun japanese =
        Cli({"--lang", "JP", "--printer", "Egret E4", "--port", silentPort, "files", "list"});
    EXPECT_EQ(japanese.exit, 4);
    EXPECT_FALSE(japanese.err.startsWith("Could not read")) << qPrintable(japanese.err);
}

TEST(PrinterCliFailures, AFunctionTheMainWindowHidesIsRefusedBeforeThePortIsTried)
{
    // The port refuses connections: a command that tried it would end with 3.
    const QString refused = QStringLiteral("NET,127.0.0.1:%1").arg(LoopbackPeer::UnusedPort());
    QTemporaryDir dir;
    const QString picture = WriteFile(dir, "logo.pbm", Picture());
    // The list of models needs neither a printer nor a port. It serves here as the program's own
    // account of what each model offers, to be compared with what the commands refuse.
    const CliRun models = Cli({"--json", "models"});
    ASSERT_EQ(models.exit, 0) << qPrintable(Describe(models));
    QHash<QString, QStringList> offered;
    for (const QJsonValue& m : models.Json().toArray()) {
        QStringList words;
        for (const QJsonValue& w : m.toObject().value("features").toArray())
            words << w.toString();
        offered.insert(m.toObject().value("name").toString(), words);
    }

    const struct {
        const char* printer;
        QStringList command;
        const char* feature;
    } cases[] = {
        {"Plover P58", {"files", "list"}, "files"},   {"Plover P58", {"files", "delete", "--all"}, "files"},
        {"Egret E2", {"codepage"}, "codepage"},       {"Egret E2", {"font", picture}, "font"},
        {"Lark L58", {"config-page"}, "config-page"}, {"Crane C3", {"print-length"}, "print-length"},
        {"Crane C3", {"images", picture}, "images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << ": " << c.command.join(' ').toStdString());
        // Needed before the lookups below: for an unknown name the hash would return an empty
        // list, and the check that a feature is absent would then pass for nothing.
        ASSERT_TRUE(offered.contains(c.printer));
        EXPECT_FALSE(offered[c.printer].contains(c.feature)) << "models reports what is refused";
        // A feature that must be present shows that the list was really filled, which gives the
        // absent one its meaning.
        EXPECT_TRUE(offered[c.printer].contains("print-text"));
        const CliRun run = Cli(QStringList{"--printer", c.printer, "--port", refused} + c.command);
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        // The whole message is compared. For the first row it reads: The utility offers no files
        // for "Plover P58".
        EXPECT_EQ(run.err.trimmed(),
                  QStringLiteral("The utility offers no %1 for \"%2\".").arg(c.feature, c.printer));
    }
}

TEST(PrinterCliPtyTools, TestTextAndConsoleOverASerialLine)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--pty"})) << qPrintable(printer.Log());
    // The options shared by both runs, with the terminal's path and speed as the port.
    const QStringList on{"--json", "--printer", "Plover P58", "--port",
                         printer.PtyPath() + ",BAUDRATE_115200"};
    // DLE EOT with 4 in place of the 1 used over TCP, written here as bare hexadecimal in three
    // arguments. It needs the line to carry bytes both ways, as the one byte of answer comes back
    // over it.
    CliRun run = Cli(on + QStringList{"console", "10", "04", "04", "--read", "1"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("answer").toString(), "12");
    run = Cli(on + QStringList{"print-text", "Over the line"});
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    WaitForPrinted(printer, "Over the line");
}

} // namespace
} // namespace ppu::test
