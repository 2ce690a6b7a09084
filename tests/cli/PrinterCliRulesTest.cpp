// printer-cli keeps to the rules of the windows: blocks the form cannot store, settings it
// only shows or hides, texts its boxes cannot hold, backups that do not fit, downloads
// from pipes, the printer list, and the exit codes and JSON of every failure.
#include "CliProgram.h"
#include "ParameterExchange.h"
#include "VirtualPrinterProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ppu::test {
namespace {

// A virtual printer of a family and printer-cli's arguments for it.
class Printer {
public:
    // Starts the virtual printer at once and keeps the outcome, because a constructor cannot use
    // the fatal ASSERT macros. Each test therefore asserts Started() before its first command.
    Printer(const char* family, const char* name, const QStringList& options = {})
        : name_(QString::fromLatin1(name))
    {
        started_ = process.Start(QStringList{"--family", QString::fromLatin1(family)} + options);
    }
    bool Started() const { return started_; }
    QStringList On(const QStringList& command) const
    {
        // The connection options come first and the command last, so a test can still put a global
        // option such as --json in front of the returned list.
        return QStringList{"--printer", name_, "--port", process.PortString()} + command;
    }
    // Asks the virtual printer itself for its state on each call, not printer-cli, so a before and
    // after comparison does not rest on the program under test.
    QByteArray Block() { return QByteArray::fromHex(process.State().value("block").toString().toLatin1()); }
    VirtualPrinterProcess process;

private:
    QString name_;
    bool started_ = false;
};

// A file that cannot be opened reads as empty, so callers compare the result with content they
// know or parse it.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed one ends this helper and marks the
// calling test as failed.
void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Tests write the same path more than once; truncating keeps a shorter content from leaving
    // the tail of a longer one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Puts a block (sealed here) into a backup pair as a hand edit would: the .bin and the
// block its description holds.
void EditBackup(const QString& path, const QByteArray& block)
{
    // Sealed once and used for both files, so the pair agrees with itself and a refusal has to
    // come from what the block says.
    const QByteArray sealed = SealedBlock(block);
    WriteAll(path, sealed);
    // Changes the block in the description that is already there and leaves its other keys alone,
    // so a backup must have been written to this path first.
    QJsonObject json = QJsonDocument::fromJson(ReadAll(path + ".json")).object();
    json.insert("block", QString::fromLatin1(sealed.toHex()));
    WriteAll(path + ".json", QJsonDocument(json).toJson());
}

QStringList Controls(const QJsonArray& changes)
{
    // Order and duplicates are kept, so comparing the result with a list also checks the sequence
    // and the number of entries.
    QStringList names;
    for (const QJsonValue& c : changes)
        names << c.toObject().value("control").toString();
    return names;
}

// One printer is healthy and lends its block; a second one starts from a damaged copy of it. Every
// attempt to write must then fail with exit 1 and leave both blocks as they were.
TEST(PrinterCliBlocks, AGullBlockWhoseAddressIsNoAddressIsRefusedAndNothingWritten)
{
    QTemporaryDir dir;
    Printer healthy("Gull", "Gull G80");
    ASSERT_TRUE(healthy.Started()) << qPrintable(healthy.process.Log());
    QByteArray damaged = healthy.Block();
    // Twelve bytes replace twelve, so later offsets stay in place. The explicit length is needed:
    // without it the array would end at the first zero byte, and seven bytes for twelve would move
    // the rest of the block down by five.
    damaged.replace(77, 12, QByteArray("1921680\0\0\0\0\0", 12)); // seven digits, then zero bytes
    const QString state = dir.filePath("gull.json");
    // The damaged block reaches the second printer through its state file, since printer-cli is
    // expected to refuse to write it. It is sealed after the damage, so the seal covers the
    // changed bytes.
    WriteAll(state, QJsonDocument(QJsonObject{{"family", "Gull"},
                                              {"printedDotLines", 0},
                                              {"block", QString::fromLatin1(SealedBlock(damaged).toHex())}})
                        .toJson());
    Printer broken("Gull", "Gull G80", {"--state-file", state});
    ASSERT_TRUE(broken.Started()) << qPrintable(broken.process.Log());
    const QByteArray brokenBefore = broken.Block();
    // Makes sure the second printer really took over the bad address; otherwise the refusals below
    // would prove nothing about it.
    ASSERT_EQ(brokenBefore.mid(77, 12), SealedBlock(damaged).mid(77, 12));

    // The first two changes leave the address alone and the third sets one part of it. All three
    // are refused, so what counts is the whole block to be written, not just the setting named.
    for (const char* change : {"txtStandBy=5", "txtBTName=Shop7", "txtIP1=10"}) {
        SCOPED_TRACE(change);
        const CliRun run = Cli(broken.On({"param", "set", change}));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains("Nothing was written")) << qPrintable(run.err);
    }
    // Compared once after the loop, which is enough: a write by any of the three commands would
    // still show here.
    EXPECT_EQ(broken.Block(), brokenBefore);

    // Its backup cannot be restored, not even into a healthy printer.
    const QString file = dir.filePath("gull.bin");
    // Saving the damaged block is allowed and ends with 0. It is the way back into a printer that
    // is closed.
    ASSERT_EQ(Cli(broken.On({"param", "backup", file})).exit, 0);
    const QByteArray healthyBefore = healthy.Block();
    // Pointers, so the loop works on the two running printers themselves. The healthy one shows
    // that the refusal comes from the file, not from the state of the target.
    for (Printer* target : {&broken, &healthy}) {
        const CliRun run = Cli(target->On({"param", "restore", file}));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    }
    EXPECT_EQ(healthy.Block(), healthyBefore);
    EXPECT_EQ(broken.Block(), brokenBefore);
}

TEST(PrinterCliBlocks, ASettingTheFormOnlyShowsIsRefusedByName)
{
    Printer crane("Crane", "Crane C3");
    ASSERT_TRUE(crane.Started()) << qPrintable(crane.process.Log());
    const QByteArray before = crane.Block();
    const CliRun run = Cli(crane.On({"param", "set", "txtLabelPWM=5"}));
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    // The exit status alone could come from another failure; the name in the message ties it to
    // this setting.
    EXPECT_TRUE(run.err.contains("txtLabelPWM")) << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("success")) << qPrintable(run.out);
    EXPECT_EQ(crane.Block(), before);
}

TEST(PrinterCliBlocks, AHiddenSettingWhoseBytesStayIsNoChangeAndNoDifference)
{
    QTemporaryDir dir;
    Printer robin("Robin", "Robin R58");
    ASSERT_TRUE(robin.Started()) << qPrintable(robin.process.Log());
    // The check box is switched on before the host name is set, in a command of its own, because
    // the host name is hidden while the box is off.
    CliRun run = Cli(robin.On({"param", "set", "chkAutoConnect=true"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    run = Cli(robin.On({"param", "set", "txtHostName=HOSTX"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QString file = dir.filePath("robin.bin");
    // The backup holds the box on and HOSTX. Both comparisons below are made against this state.
    ASSERT_EQ(Cli(robin.On({"param", "backup", file})).exit, 0);

    run = Cli(QStringList{"--json"} + robin.On({"param", "set", "chkAutoConnect=false"}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // Exactly one entry: hiding the host name must not be reported as a change to it.
    EXPECT_EQ(Controls(run.Json().toObject().value("changed").toArray()), QStringList{"chkAutoConnect"});
    // The host name starts at byte 39 of the block, so these five bytes are HOSTX if switching the
    // box off left them alone.
    EXPECT_EQ(robin.Block().mid(39, 5), "HOSTX") << "the hidden host name keeps its bytes";

    run = Cli(QStringList{"--json"} + robin.On({"param", "diff", file}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    // Printer and file both hold HOSTX here, so the check box is the one real difference, although
    // the host name is visible on one side and hidden on the other.
    EXPECT_EQ(Controls(run.Json().toObject().value("differences").toArray()), QStringList{"chkAutoConnect"});

    // A host name that did change while hidden is a difference, named with its bytes.
    QByteArray edited = ReadAll(file);
    // Five bytes for five, so the block keeps its length. The file now says HOSTY while the
    // printer still holds HOSTX.
    edited.replace(39, 5, "HOSTY");
    EditBackup(file, edited);
    run = Cli(QStringList{"--json"} + robin.On({"param", "diff", file}));
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    const QJsonArray differences = run.Json().toObject().value("differences").toArray();
    // A fatal check, because the lines below take entry 0 to be the host name. The host name is
    // listed ahead of the check box.
    ASSERT_EQ(Controls(differences), (QStringList{"txtHostName", "chkAutoConnect"}));
    EXPECT_EQ(differences[0].toObject().value("printer").toString(), "HOSTX");
    EXPECT_EQ(differences[0].toObject().value("file").toString(), "HOSTY");
}

TEST(PrinterCliBlocks, ATextTheFieldCannotHoldIsRefusedWithWhatItTakes)
{
    Printer gull("Gull", "Gull G80");
    ASSERT_TRUE(gull.Started()) << qPrintable(gull.process.Log());
    const QByteArray before = gull.Block();
    // Four different causes lead to the same kind of message, which gives the length the field
    // takes and not the cause.
    const struct {
        const char* assignment;
        const char* allowed; // the length the message names
    } cases[] = {
        {"txtBTPWD=123456", "4"},             // six bytes stored, four shown back
        {"txtBTName=漢字", "15"},             // outside the one-byte coding
        {"txtBTName=AB CD", "15"},            // shown back only up to the blank
        {"txtBTName=ABCDEFGHIJKLMNOP", "15"}, // sixteen characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        // Decoded as UTF-8 because one case holds Chinese characters, which a Latin-1 conversion
        // would turn into other text.
        const CliRun run = Cli(gull.On({"param", "set", QString::fromUtf8(c.assignment)}));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains(QStringLiteral("at most %1 characters").arg(c.allowed)))
            << qPrintable(run.err);
    }
    EXPECT_EQ(gull.Block(), before);
    // The other side of the limit: exactly four and exactly fifteen characters are accepted, here
    // as two assignments in one command.
    const CliRun fits = Cli(gull.On({"param", "set", "txtBTPWD=4321", "txtBTName=ABCDEFGHIJKLMNO"}));
    ASSERT_EQ(fits.exit, 0) << qPrintable(Describe(fits));
    // The four characters stand at bytes 66 to 69 of the block.
    EXPECT_EQ(gull.Block().mid(66, 4), "4321");
}

TEST(PrinterCliBackups, BackupsThatDoNotFitOrAreTornAreRefused)
{
    QTemporaryDir dir;
    Printer plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.process.Log());
    const QString file = dir.filePath("plover.bin");
    ASSERT_EQ(Cli(plover.On({"param", "backup", file})).exit, 0);
    const QByteArray saved = ReadAll(file);
    // The fresh pair must agree, .json against .bin, before the test breaks it on purpose. If it
    // did not, the mismatch refusal further down would say nothing.
    ASSERT_EQ(
        QByteArray::fromHex(
            QJsonDocument::fromJson(ReadAll(file + ".json")).object().value("block").toString().toLatin1()),
        saved);

    // A density byte no item stands for (the list offers 0 to 9): the form would show, and
    // the restore write, the first item instead.
    QByteArray density = saved;
    // Byte 34 holds the density. EditBackup then puts the same block into both files, so a
    // mismatch between them cannot be the reason for the refusal.
    density[34] = 42;
    const QByteArray before = plover.Block();
    EditBackup(file, density);
    const CliRun unoffered = Cli(plover.On({"param", "restore", file}));
    EXPECT_EQ(unoffered.exit, 1) << qPrintable(Describe(unoffered));
    // The message has to name both the control and the value found, so that a user can locate the
    // bad byte.
    EXPECT_TRUE(unoffered.err.contains("cmbDensity")) << qPrintable(unoffered.err);
    EXPECT_TRUE(unoffered.err.contains("42")) << qPrintable(unoffered.err);
    EXPECT_EQ(plover.Block(), before);

    // A .bin that is a valid block but not the one its description holds.
    EditBackup(file, saved);
    // The pair is whole again at this point, and the next steps change one side of it.
    QByteArray other = saved;
    // The remainder keeps the value within 0 to 9 and always different from the old one: 8 becomes
    // 9, and 9 becomes 0.
    other[34] = static_cast<char>((other[34] + 1) % 10); // another density the list offers
    // Writes the .bin alone, while the description keeps the saved block. Each block is acceptable
    // by itself, so the tear shows only when the two are compared.
    WriteAll(file, SealedBlock(other));
    const CliRun torn = Cli(plover.On({"param", "restore", file}));
    EXPECT_EQ(torn.exit, 1) << qPrintable(Describe(torn));
    EXPECT_TRUE(torn.err.contains("do not hold the same block")) << qPrintable(torn.err);
    EXPECT_EQ(plover.Block(), before);
}

TEST(PrinterCliBackups, ABackupIsWrittenOnlyAsRegularFiles)
{
    QTemporaryDir dir;
    Printer plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.process.Log());

    const QString fifo = dir.filePath("fifo.bin");
    // No process reads this FIFO, so a plain open for writing would wait without end. The command
    // has to look at the kind of file first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("null.bin"); // a link to a device node
    ASSERT_TRUE(QFile::link("/dev/null", device));
    // Here the .bin name is free and the name of its description is taken by a FIFO, so the
    // obstacle concerns the second file of the pair.
    const QString descriptionFifo = dir.filePath("plain.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(descriptionFifo + ".json").constData(), 0600), 0);
    for (const QString& target : {fifo, device, descriptionFifo}) {
        SCOPED_TRACE(target.toStdString());
        const CliRun run = Cli(plover.On({"param", "backup", target}));
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains("not a regular file")) << qPrintable(run.err);
    }
    struct stat node {};
    // lstat looks at the name itself, so a FIFO that had been replaced by a regular file would be
    // noticed.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode));
    // The backup went to a link; the device behind it must still be a character device and not a
    // file put in its place.
    ASSERT_EQ(::stat("/dev/null", &node), 0);
    EXPECT_TRUE(S_ISCHR(node.st_mode));
    EXPECT_FALSE(QFileInfo::exists(descriptionFifo)) << "no block without its description";

    // Over an existing pair, the new pair replaces both, and no temporary is left.
    const QString file = dir.filePath("again.bin");
    ASSERT_EQ(Cli(plover.On({"param", "backup", file})).exit, 0);
    // The density is set between the two backups, so the comparison below is with the block as it
    // stands after that, not with the first backup.
    ASSERT_EQ(Cli(plover.On({"param", "set", "cmbDensity=9"})).exit, 0);
    ASSERT_EQ(Cli(plover.On({"param", "backup", file})).exit, 0);
    EXPECT_EQ(ReadAll(file), plover.Block());
    EXPECT_TRUE(Cli(plover.On({"param", "diff", file})).out.contains("No differences"));
    // The pattern also matches names that go on after again.bin, so a leftover temporary named
    // that way would lengthen the list. QDir sorts by name, which fixes the order.
    EXPECT_EQ(QDir(dir.path()).entryList({"again.bin*"}, QDir::Files),
              (QStringList{"again.bin", "again.bin.json"}));
}

TEST(PrinterCliDownloads, APipeSendsWhatItGivesAndNothingIsRefused)
{
    Printer egret("Egret", "Egret E4");
    ASSERT_TRUE(egret.Started()) << qPrintable(egret.process.Log());
    const QByteArray program = "\"PIPE.BAS\"\r\nSIZE 40 mm,20 mm\r\nCLS\r\nPRINT 1\r\nEOP\r\n";
    // The second argument of Cli is what the program gets on its standard input, which it then
    // opens by path like any other file.
    CliRun run = Cli(QStringList{"--json"} + egret.On({"files", "download", "/dev/stdin"}), &program);
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("bytes").toInt(), program.size());
    // The name in the list comes from the quoted first line of the program text, as the path
    // /dev/stdin does not contain it.
    EXPECT_TRUE(run.Json().toObject().value("files").toArray().contains(QJsonValue("PIPE.BAS")));

    // Passing a pointer to an empty array gives the command a standard input that ends at once.
    // Zero bytes count as a failure, not as an empty download that succeeded.
    const QByteArray nothing;
    run = Cli(egret.On({"files", "download", "/dev/stdin"}), &nothing);
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    run = Cli(egret.On({"files", "download", "/dev/zero"})); // endless: refused, not sent
    EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    // An endless source can be refused only by a limit on what is read, and the message has to
    // speak of that limit.
    EXPECT_TRUE(run.err.contains("more than")) << qPrintable(run.err);
}

TEST(PrinterCliDownloads, AFontFromAPipeIsSentWhole)
{
    Printer plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.process.Log());
    // Steps of 11 modulo 256 run through every byte value, zeros and values above 127 included (i
    // = 24 gives 264, stored as 8). Treating the font as text would therefore show.
    QByteArray font(2500, '\0');
    for (int i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(i * 11);
    const CliRun run = Cli(QStringList{"--json"} + plover.On({"font", "/dev/stdin"}), &font);
    ASSERT_EQ(run.exit, 0) << qPrintable(Describe(run));
    EXPECT_EQ(run.Json().toObject().value("bytes").toInt(), font.size());
    const int packetSize = run.Json().toObject().value("packetSize").toInt();
    // Fatal, because the next line divides by the packet size.
    ASSERT_GT(packetSize, 0);
    // Rounds up, so a last packet that is not full counts too: with packets of 1024 bytes, 2500
    // bytes would make (2500 + 1023) / 1024 = 3.
    EXPECT_EQ(run.Json().toObject().value("packets").toInt(), (font.size() + packetSize - 1) / packetSize);
}

TEST(PrinterCliLists, AListThatCannotBeReadOrHoldsNoEntryFails)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.txt");
    // Without a writer, a plain open for reading would hang on this FIFO, so the list file must be
    // examined before it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString bad = dir.filePath("bad.txt");
    // The first line is a complete entry and the second has no port fields. One bad line makes the
    // whole list fail, even for a command that asks for the good printer.
    WriteAll(bad, "Plover P58|NET|NET,127.0.0.1:9101\r\nJust a name\r\n");
    for (const QString& list : {dir.path(), fifo, bad, dir.filePath("missing.txt")}) {
        SCOPED_TRACE(list.toStdString());
        CliRun run = Cli({"--list", list, "printers"});
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
        EXPECT_FALSE(run.err.isEmpty());
        // The same list is also used to look up a printer by name: a command that needs the list
        // must fail just as the listing does.
        run = Cli({"--list", list, "--printer", "Plover P58", "test"});
        EXPECT_EQ(run.exit, 1) << qPrintable(Describe(run));
    }
}

TEST(PrinterCliUsage, ExitCodesFollowTheTableForEveryEdgeCase)
{
    Printer plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.process.Log());
    const QString port = plover.process.PortString();
    // In these rows 2 stands for a command line that cannot be understood, and 1 for a value that
    // is understood but refused. So "read abc" gives 2, while "read 0" gives 1. A setting's value
    // is judged by the setting, which is why "12a" gives 1 and names the limit 65535. 4294967296
    // is 2 to the power of 32 and would become 0 if cut to 32 bits.
    const struct {
        QStringList arguments;
        int exit;
        const char* says; // in the message on standard error
    } cases[] = {
        {{"--bogus", "models"}, 2, "unknown option --bogus"},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--printer"}, 2, "needs a value"},
        {{"--lang", "XX", "models"}, 2, "--lang"},
        {{"--printer", "Plover P58", "--port", "NET,127.0.0.1:9100:9100", "test"}, 2, "not valid"},
        {{"--printer", "Plover P58", "--port", "NET,192.168.0.300", "test"}, 2, "0 to 255"},
        {{"--printer", "Plover P58", "--port", "NET,10.0.0", "test"}, 2, "0 to 255"},
        {{"--printer", "Plover P58", "--port", "NET,127.0.0.1:70000", "test"}, 2, "1 to 65535"},
        {{"--printer", "Plover P58", "--port", port, "read", "abc"}, 2, "abc"},
        {{"--printer", "Plover P58", "--port", port, "read", "99999999999"}, 1, "99999999999"},
        {{"--printer", "Plover P58", "--port", port, "read", "0"}, 1, "1-1048576"},
        {{"--printer", "Plover P58", "--port", port, "console", "1B", "--read", "4294967296"},
         1,
         "4294967296"},
        {{"--printer", "Plover P58", "--port", port, "param", "set", "txtStandBy=99999999999"}, 1, "65535"},
        {{"--printer", "Plover P58", "--port", port, "param", "set", "txtStandBy=12a"}, 1, "65535"},
        {{"--printer", "Plover P58", "--port", port, "test", "--bogus"}, 2, "--bogus"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The row number tells apart rows whose arguments look much alike.
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << cases[i].arguments.join(' ').toStdString());
        const CliRun run = Cli(cases[i].arguments);
        EXPECT_EQ(run.exit, cases[i].exit) << qPrintable(Describe(run));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(cases[i].says))) << qPrintable(run.err);
    }
}

TEST(PrinterCliUsage, JsonFailuresAreOneObjectWithTheErrorAndKeepTheExitCode)
{
    // Listening on port 0 lets the system pick a free port. Once closed, nothing listens there and
    // a connection is refused. The number must be read before close(), which resets it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusedPort = QStringLiteral("NET,127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    Printer plover("Plover", "Plover P58");
    ASSERT_TRUE(plover.Started()) << qPrintable(plover.process.Log());
    Printer silent("Plover", "Plover P58", {"--fault", "silent"});
    ASSERT_TRUE(silent.Started()) << qPrintable(silent.process.Log());

    // The key names the message independently of the language, and details tells whether extra
    // text is expected. An empty key in the table matches an error whose key is empty or absent.
    const struct {
        QStringList arguments;
        int exit;
        const char* key;
        bool details;
    } cases[] = {
        {{"--printer", "Plover P58", "--port", refusedPort, "--json", "test"}, 3, "_Err_OpenPort", true},
        // A printer that takes the question and never answers: no library words to add.
        {QStringList{"--json"} + silent.On({"print-length"}), 4, "_Err_ReadData", false},
        {QStringList{"--json"} + silent.On({"param", "get"}), 4, "_Err_ReadData", false},
        {QStringList{"--json"} + plover.On({"param", "set", "txtNoSuch=1"}), 1, "Cli_Err_UnknownSetting",
         false},
        {QStringList{"--json"} + plover.On({"param", "set", "txtStandBy=70000"}), 1, "Cli_Err_OutOfRange",
         false},
        {{"--json", "test"}, 2, "Cli_Err_NoPrinter", false},
        {{"--json", "--bogus", "models"}, 2, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.exit, c.exit) << qPrintable(Describe(run));
        QJsonParseError parsed{};
        // The whole of standard output is parsed, so a second object or a stray line of text after
        // the first would be a parse error.
        const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &parsed);
        ASSERT_EQ(parsed.error, QJsonParseError::NoError) << qPrintable(run.out);
        const QJsonObject error = doc.object().value("error").toObject();
        // The code inside the JSON must equal the exit status of the process, so a script may rely
        // on either.
        EXPECT_EQ(error.value("code").toInt(), c.exit);
        EXPECT_EQ(error.value("key").toString(), QString::fromLatin1(c.key));
        EXPECT_FALSE(error.value("message").toString().isEmpty());
        // With --json the message still goes to standard error as well, in the same words.
        EXPECT_TRUE(run.err.contains(error.value("message").toString()));
        EXPECT_EQ(!error.value("details").toString().isEmpty(), c.details) << qPrintable(run.out);
    }
}

TEST(PrinterCliUsage, EveryProgramTellsItsVersionAndHelp)
{
    // The version rows look for the program name followed by a blank, so they hold for whatever
    // version number comes next.
    const struct {
        const char* program;
        const char* option;
        const char* says;
    } cases[] = {
        {"printer-cli", "--version", "printer-cli "},
        {"printer-cli", "--help", "Exit status"},
        {"virtual-printer", "--version", "virtual-printer "},
        {"virtual-printer", "--help", "--version"},
        {"PortablePrinterUtility", "--version", "PortablePrinterUtility "},
        {"PortablePrinterUtility", "--help", "-JP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.program << " " << c.option);
        QProcess process;
        process.start(BuiltProgram(c.program), {QString::fromLatin1(c.option)});
        // Also false when the program could not be started, so a missing binary ends the test
        // here.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().contains(c.says));
    }
}

} // namespace
} // namespace ppu::test
