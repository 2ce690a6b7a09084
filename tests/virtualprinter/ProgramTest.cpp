// The virtual-printer program over real loopback TCP and a real pseudo-terminal,
// driven by the utility's own printer libraries and block exchange.
#include "DarkPixels.h"
#include "ModelCatalogue.h"
#include "ParameterExchange.h"
#include "PortPrinterLibrary.h"
#include "PrinterLink.h"
#include "PrinterResult.h"
#include "RecordingMessageBoxService.h"
#include "TestLocations.h"
#include "TextStore.h"
#include "VirtualPrinterProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using ppu::LibraryKind;
using ppu::test::VirtualPrinterProcess;
using vprinter::test::DarkPixels;

namespace {

// Pauses that wait for real: the printer is a separate process.
class RealPause final : public ppu::PauseService {
public:
    // Blocks the calling thread for the whole time and never ends a pause early, so the result is
    // true every time.
    bool Sleep(int milliseconds) override
    {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        return true;
    }
};

// The utility's printer link with its real libraries and the delivered catalogue.
class ProgramTest : public ::testing::Test {
protected:
    // The folder and the language are set before the texts are loaded, and the texts before the
    // catalogue lists, because the catalogue is built on the same text store.
    ProgramTest()
    {
        texts.SetFilesDir(QDir(ppu::test::BinDir()).filePath(QStringLiteral("files")) + QDir::separator());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
        catalogue.LoadCatalogueLists();
    }

    QString Text(const char* key) const { return texts.Global(QString::fromLatin1(key)); }

    // Opens the library's port on the printer; the library's result.
    int Open(LibraryKind kind, const QString& model, const QString& port)
    {
        // The printer is created for its model before the port is opened. The tests take 0 from
        // OpenPort for success.
        link.CreatePrinter(kind, model);
        return link.OpenPort(kind, port);
    }

    // Members are built in this order and destroyed in reverse: the catalogue needs the texts, and
    // the link needs the three libraries, the catalogue and the pause. Moving the link up would
    // hand it objects that do not exist yet.
    ppu::TextStore texts;
    ppu::ModelCatalogue catalogue{texts};
    ppu::PortPrinterLibrary tspl{LibraryKind::Tspl};
    ppu::PortPrinterLibrary cpcl{LibraryKind::Cpcl};
    ppu::PortPrinterLibrary esc{LibraryKind::Esc};
    RealPause pause;
    ppu::PrinterLink link{tspl, cpcl, esc, catalogue, pause};

    // "OK" and the block, or the text of the failure's message key.
    QString ReadBlock(LibraryKind kind, QByteArray& block)
    {
        // The callers open no port for this: the exchange opens one itself, which is why a refused
        // connection comes back as a failed step here.
        const ppu::BlockExchangeResult read = ppu::ReadParameterBlock(link, kind);
        if (!read.Ok())
            return texts.Global(ppu::OutcomeKey(read.outcome.step));
        // The caller's array is written only on success. After a failure it stays as it was, and
        // the fault test below counts on that when it expects an empty block.
        block = read.block;
        return QStringLiteral("OK");
    }
};

QString BluetoothName(const QJsonObject& state)
{
    // A missing key yields an empty object and in the end an empty string, so a wait for a name
    // simply goes on while the dump has no settings yet.
    return state.value("settings").toObject().value("bluetoothName").toString();
}

TEST_F(ProgramTest, ABlockReadChangedAndWrittenThroughEachLibraryChangesTheStateDump)
{
    const struct {
        const char* family;
        const char* printer;
        LibraryKind library;
    } cases[] = {
        {"Plover", "Plover P58", LibraryKind::Esc},
        {"Egret", "Egret E4", LibraryKind::Tspl},
        {"Crane", "Crane C3", LibraryKind::Cpcl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // Declared inside the loop, so each family gets a printer process of its own and the write
        // counter checked below is not carried over from the family before.
        VirtualPrinterProcess printer;
        ASSERT_TRUE(printer.Start({"--family", c.family})) << qPrintable(printer.Log());
        // The test gives only the catalogue name and the port. Which library serves the printer is
        // the link's choice, checked next against the table.
        link.ActivatePrinter(QString::fromLatin1(c.printer), printer.PortString());
        ASSERT_EQ(link.DispatchedLibrary(), c.library);

        QByteArray block;
        ASSERT_EQ(ReadBlock(c.library, block), "OK");
        const QJsonObject before = printer.State();
        // The dump writes the block as upper-case hex pairs with a space between them, for example
        // "78 0A", so the bytes read are brought into the same form.
        EXPECT_EQ(QString::fromLatin1(block.toHex(' ').toUpper()), before.value("block").toString());

        // Every family keeps its Bluetooth name from byte 10 on.
        const QByteArray name("Demo-42");
        // Seven bytes replace seven, bytes 10 to 16, so the block keeps its length and nothing
        // behind the name moves.
        block.replace(10, name.size(), name);
        // The zero goes to byte 17 and ends the name. Without it the rest of a longer old name
        // would be read on: over "PloverP58" the result would be "Demo-4258".
        block[10 + name.size()] = '\0';
        // The checksum is not renewed here although the name has changed. The printer stores only
        // intact blocks, so this passes only if WriteParameterBlock seals the block before sending
        // it.
        ASSERT_TRUE(ppu::WriteParameterBlock(link, c.library, block).Ok());
        const QJsonObject after =
            printer.WaitForState([](const QJsonObject& s) { return BluetoothName(s) == "Demo-42"; });
        EXPECT_EQ(BluetoothName(after), "Demo-42");
        EXPECT_TRUE(after.value("blockValid").toBool());
        // Exactly one: a write sent twice would leave the right name but show up here as 2.
        EXPECT_EQ(after.value("counters").toObject().value("blockWrites").toInt(), 1);
    }
}

TEST_F(ProgramTest, APrintedTsplLabelsPictureShowsItsTextLinesWhereTheTextCommandsPutThem)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Egret"})) << qPrintable(printer.Log());
    ASSERT_EQ(Open(LibraryKind::Tspl, "LM-T4", printer.PortString()), 0);
    // The label test text of the utility: five writes.
    for (const char* line : {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"AB\"\r\n",
                             "TEXT 10,64,\"3\",0,1,1,\"CD\"\r\n", "PRINT 1\r\n"})
        ASSERT_EQ(link.WriteData(LibraryKind::Tspl, QByteArray(line)), 0);
    link.ClosePort(LibraryKind::Tspl);

    // The picture is drawn after the label is printed; the dump names it once it is there.
    const QJsonObject state = printer.WaitForState([](const QJsonObject& s) {
        // The size is checked first because first() must not be called on an empty array, and the
        // wait may look at a dump from before the label was printed.
        const QJsonArray jobs = s.value("jobs").toArray();
        return !jobs.isEmpty() && !jobs.first().toObject().value("png").toString().isEmpty();
    });
    const QJsonArray jobs = state.value("jobs").toArray();
    ASSERT_EQ(jobs.size(), 1);
    const QJsonObject label = jobs.first().toObject();
    EXPECT_EQ(label.value("kind").toString(), "label");
    const QImage picture(label.value("png").toString());
    ASSERT_FALSE(picture.isNull()) << qPrintable(label.value("png").toString());
    // 30 mm at 8 dots per millimetre make 240 dots on each side.
    ASSERT_EQ(picture.size(), QSize(240, 240));
    // A cell of font "3" is 16 x 24 dots, so two letters fill 32 x 24 dots from the point given in
    // the TEXT command. The two boxes cover rows 10 to 33 and 64 to 87 and do not overlap.
    const int first = DarkPixels(picture, QRect(10, 10, 32, 24));
    const int second = DarkPixels(picture, QRect(10, 64, 32, 24));
    // Each box has 768 dots; more than 60 dark ones show that letters were drawn, without tying
    // the test to their exact shape.
    EXPECT_GT(first, 60);
    EXPECT_GT(second, 60);
    // The two boxes together hold every dark dot of the picture, so nothing was printed beside
    // them.
    EXPECT_EQ(first + second, DarkPixels(picture, picture.rect()));
}

TEST_F(ProgramTest, ThePseudoTerminalServesThePrinterLikeASerialPort)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--pty"})) << qPrintable(printer.Log());
    ASSERT_FALSE(printer.PtyPath().isEmpty());
    EXPECT_EQ(printer.Port(), 0); // no TCP port was asked for
    link.ActivatePrinter(QStringLiteral("Plover P58"),
                         printer.PtyPath() + QStringLiteral(",BAUDRATE_115200"));

    QByteArray block;
    ASSERT_EQ(ReadBlock(LibraryKind::Esc, block), "OK");
    EXPECT_EQ(block.mid(10, 9), "PloverP58");

    // A second session on the same terminal: print a line, then ask for the printed length.
    ASSERT_EQ(link.OpenPort(LibraryKind::Esc, link.ActivePrinter.PortString), 0);
    ASSERT_EQ(link.WriteData(LibraryKind::Esc, "over the serial line\n"), 0);
    // Asks for the printed length. The answer is four bytes, low byte first.
    ASSERT_EQ(link.WriteData(LibraryKind::Esc, QByteArray::fromHex("1d6732001400")), 0);
    QByteArray length;
    EXPECT_EQ(ppu::ReadWithRetry(link, LibraryKind::Esc, length, 4, 100, 3).received, 4);
    link.ClosePort(LibraryKind::Esc);
    // 1e 00 00 00 is 30: one text line of 30 dot lines has been printed since the start.
    EXPECT_EQ(length.toHex(), "1e000000");
    // The receipt becomes a job only when its connection ends, so the port has to be closed before
    // this wait.
    const QJsonObject state =
        printer.WaitForState([](const QJsonObject& s) { return s.value("jobs").toArray().size() == 1; });
    EXPECT_EQ(
        state.value("jobs").toArray().first().toObject().value("texts").toArray().first().toObject().value(
            "text"),
        "over the serial line");
}

// Voluntary context switches of every thread of a process so far: each is a thread
// that slept, woke and went back to sleep.
qint64 WakeUps(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // The task folder has one directory per thread, named by the thread's number, so threads
    // started later are found on the next call.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        // A thread may end between the listing and this open; its file is then gone and the thread
        // is left out.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // startsWith matters: the file also has a line "nonvoluntary_ctxt_switches:", which
            // contains the same words and must not be added. From "voluntary_ctxt_switches:\t150"
            // the part after the colon is trimmed and read as 150.
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// Works on QProcess directly, as it needs the process id for the count of wake-ups and the
// program's own output for the path of the terminal.
TEST(PseudoTerminal, WithNoClientThePrinterDoesNotWakeWhileIdle)
{
    // Declared before the process and the guard, so it is destroyed after them: the printer has
    // ended before its output folder is removed.
    QTemporaryDir dir;
    QProcess process;
    process.setProgram(VirtualPrinterProcess::Program());
    process.setArguments({"--family", "Plover", "--pty", "--output-dir", dir.filePath("out"), "--state-file",
                          dir.filePath("state.json")});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
    // The printer ends with the test, whichever way the test ends.
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished(5000);
    });
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // Output may arrive in pieces, so it is collected until the whole line is there. Each wait
    // lasts at most 100 ms, which lets the 10 second limit take effect.
    while (!said.contains("ready\n") && clock.elapsed() < 10000) {
        process.waitForReadyRead(100);
        said += process.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("ready\n")) << said.constData();
    const qsizetype ptyAt = said.indexOf("pty ");
    ASSERT_GE(ptyAt, 0);
    // Takes what lies between "pty " and the end of that line. In "pty /dev/pts/5\nready\n" the
    // line feed is at 14, so 14 - 0 - 4 = 10 characters are the path.
    const QByteArray path = said.mid(ptyAt + 4, said.indexOf('\n', ptyAt) - ptyAt - 4);

    // A client comes, prints and goes: from then on the terminal reads as hung up.
    const int client = ::open(path.constData(), O_RDWR | O_NOCTTY);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
    ASSERT_GE(client, 0) << path.constData();
    ASSERT_EQ(::write(client, "one line\n", 9), 9);
    ::tcdrain(client);
    ::close(client);
    // The job is printed, its picture written and the state dump names the picture:
    // the printer has nothing left to do.
    const QDir out(dir.filePath("out"));
    // False while the file does not exist yet. The quotation mark in the search text belongs to
    // the JSON string, so only a finished file name counts.
    const auto settled = [&] {
        QFile state(dir.filePath("state.json"));
        return state.open(QIODevice::ReadOnly) && state.readAll().contains(".png\"");
    };
    clock.restart();
    while (!settled() && clock.elapsed() < 10000)
        QThread::msleep(20);
    // Asked once more because the loop also ends when the time is up.
    ASSERT_TRUE(settled());

    // Wake-ups over two measured seconds: a retry of the terminal every 50 ms makes 40
    // and more; a few are allowed for whatever the system asks of a process.
    const qint64 before = WakeUps(process.processId());
    // The count starts only after the job has settled; drawing and saving the picture would
    // otherwise add wake-ups that have nothing to do with idling.
    QThread::msleep(2000);
    const qint64 woken = WakeUps(process.processId()) - before;
    EXPECT_LE(woken, 6) << woken << " wake-ups in two seconds";

    // It still serves the next client.
    const int next = ::open(path.constData(), O_RDWR | O_NOCTTY);
    // A low count alone would also fit a printer that had given up on the terminal, so a second
    // client has to get its paper.
    ASSERT_GE(next, 0);
    ASSERT_EQ(::write(next, "another\n", 8), 8);
    ::tcdrain(next);
    ::close(next);
    clock.restart();
    while (out.entryList({"*.png"}, QDir::Files).size() < 2 && clock.elapsed() < 10000)
        QThread::msleep(20);
    // One picture for each client: the first job was not printed again and the second was not
    // lost.
    EXPECT_EQ(out.entryList({"*.png"}, QDir::Files).size(), 2);
}

TEST_F(ProgramTest, EachBlockFaultIsSeenByTheBlockReader)
{
    // The expected keys show how the reader sorts the faults: a block cut to 100 bytes counts as a
    // checksum error, whereas a wrong marker counts as a read error.
    const struct {
        const char* fault;
        const char* expectedKey;
    } cases[] = {
        {"bad-checksum", "_Err_CheckSum"},    {"bad-marker", "_Err_ReadData"},
        {"short-block=100", "_Err_CheckSum"}, {"silent", "_Err_ReadData"},
        {"refuse", "_Err_OpenPort"},          {"close-after=2", "_Err_ReadData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Faults are given on the command line, so each one needs a fresh process.
        VirtualPrinterProcess printer;
        ASSERT_TRUE(printer.Start({"--family", "Plover", "--fault", c.fault})) << qPrintable(printer.Log());
        link.ActivatePrinter(QStringLiteral("Plover P58"), printer.PortString());
        QByteArray block;
        EXPECT_EQ(ReadBlock(LibraryKind::Esc, block), Text(c.expectedKey));
        EXPECT_TRUE(block.isEmpty());
        // The state can be had under "refuse" too, so it does not depend on a connection to the
        // printer's port.
        const QJsonObject state = printer.State();
        // The dump repeats the fault as it was written, with its number, for example
        // "short-block=100".
        EXPECT_EQ(state.value("faults").toArray().first().toString(), c.fault);
        // The printer did get the command, except where it let nobody in.
        EXPECT_EQ(state.value("counters").toObject().value("blockReads").toInt(),
                  QByteArray(c.fault) == "refuse" ? 0 : 1);
    }
}

TEST_F(ProgramTest, APrinterThatStopsReadingStallsTheWritesBeyondItsBuffers)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--fault", "stop-reading=300"}))
        << qPrintable(printer.Log());
    // A small send buffer and a short stall limit make the blocked write show quickly.
    ppu::TransportTimings timings;
    timings.writeStallMs = 300;
    timings.sendBufferBytes = 4096;
    // The fixture's libraries run with their default timings. Timings are given to the
    // constructor, so this test builds a library of its own.
    ppu::PortPrinterLibrary library(LibraryKind::Esc, timings);
    ppu::PrinterHandle handle = nullptr;
    // Fills in the handle that the later calls need, so it comes before the port is opened.
    ASSERT_EQ(library.PrtPrinterCreatorW(&handle, QStringLiteral("LM-58")), 0);
    ASSERT_EQ(library.PrtPortOpenW(handle, printer.PortString()), 0);
    // A command fits the buffers; a megabyte does not.
    EXPECT_EQ(library.PrtWriteData(handle, QByteArray::fromHex("1262")), 0);
    QElapsedTimer clock;
    clock.start();
    // 1 << 20 is 1,048,576 bytes, far more than the 298 the printer still takes after the two-byte
    // command.
    EXPECT_EQ(library.PrtWriteData(handle, QByteArray(1 << 20, 'x')), ppu::PrinterResult::WriteIncomplete);
    // The write has to give up by itself; this bound tells a reported stall from one that hangs.
    EXPECT_LT(clock.elapsed(), 10000);
    library.PrtPortClose(handle);
    const QJsonObject state = printer.State();
    // Two bytes of the command and 298 of the megabyte. As the command lies within the first 300
    // bytes, it was still carried out, which the next check shows.
    EXPECT_EQ(state.value("counters").toObject().value("bytesReceived").toInt(), 300);
    EXPECT_EQ(state.value("counters").toObject().value("blockReads").toInt(), 1);
}

TEST_F(ProgramTest, DelayedAnswersArriveLate)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Plover", "--fault", "delay=800"})) << qPrintable(printer.Log());
    ASSERT_EQ(Open(LibraryKind::Esc, "LM-58", printer.PortString()), 0);
    QElapsedTimer clock;
    // Started before the command goes out, so the printer's 800 ms lie wholly within the measured
    // time.
    clock.start();
    ASSERT_EQ(link.WriteData(LibraryKind::Esc, QByteArray::fromHex("1262")), 0);
    QByteArray early;
    // This holds only while a single ReadData waits less than the 800 ms of the delay.
    link.ReadData(LibraryKind::Esc, early, 256);
    EXPECT_TRUE(early.isEmpty());
    QByteArray block;
    while (block.size() < 256 && clock.elapsed() < 3000) {
        QByteArray piece;
        // Asks only for what is still missing: with 100 bytes in hand, for 156. The loop ends at
        // 256 bytes or after 3 seconds.
        link.ReadData(LibraryKind::Esc, piece, 256 - static_cast<int>(block.size()));
        block += piece;
    }
    link.ClosePort(LibraryKind::Esc);
    EXPECT_EQ(block.size(), 256);
    EXPECT_GE(clock.elapsed(), 800);
}

// Builds packet 0 of a font: 8 header bytes, the length with its low byte first, the payload
// filled up with FF to 1024 bytes, and two closing bytes, 1036 in all. For 9 bytes of payload the
// length is 09 00 and 1015 filling bytes follow. The payload must not be longer than 1024 bytes.
QByteArray FontPacket(const QByteArray& payload)
{
    QByteArray packet = QByteArray::fromHex("ddccbbaa00000000");
    packet.append(static_cast<char>(payload.size() & 0xFF));
    packet.append(static_cast<char>(payload.size() >> 8));
    packet.append(payload);
    packet.append(QByteArray(1024 - payload.size(), '\xFF'));
    packet.append(QByteArray::fromHex("a901"));
    return packet;
}

TEST_F(ProgramTest, FontFaultsShowInTheAcknowledgement)
{
    const struct {
        const char* fault;
        bool statusZero;
        bool sumRight;
    } cases[] = {{"", true, true}, {"reject-font", false, true}, {"bad-font-sum", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        VirtualPrinterProcess printer;
        QStringList arguments{"--family", "Plover"};
        // The first row has no fault, and then the option is left out altogether.
        if (*c.fault)
            arguments << "--fault" << c.fault;
        ASSERT_TRUE(printer.Start(arguments)) << qPrintable(printer.Log());
        ASSERT_EQ(Open(LibraryKind::Esc, "LM-58", printer.PortString()), 0);
        // Starts the font download. The printer must have answered "OK" before the first packet is
        // sent.
        ASSERT_EQ(link.WriteData(LibraryKind::Esc, QByteArray::fromHex("1246")), 0);
        QByteArray ok;
        ppu::ReadWithRetry(link, LibraryKind::Esc, ok, 2, 100, 2);
        EXPECT_EQ(ok, "OK");
        // Nine bytes are less than a full packet, so this packet is also the last one and
        // completes the font.
        const QByteArray packet = FontPacket("tiny font");
        ASSERT_EQ(link.WriteData(LibraryKind::Esc, packet), 0);
        QByteArray ack;
        EXPECT_EQ(ppu::ReadWithRetry(link, LibraryKind::Esc, ack, 12, 150, 5).received, 12);
        link.ClosePort(LibraryKind::Esc);
        // Has to stop the test on failure, since bytes 10 and 11 are read below.
        ASSERT_EQ(ack.size(), 12);
        EXPECT_EQ(ack.left(8), packet.left(8));
        EXPECT_EQ(ack.mid(8, 2) == QByteArray(2, '\0'), c.statusZero);
        // The last two bytes are the sum of the ten before them, low byte first. DD CC BB AA and
        // six zeros add up to 782 = 0x030E, sent as 0E 03. The casts keep bytes from 80 up from
        // turning negative.
        EXPECT_EQ(ppu::ByteSum16(ack, 10) ==
                      (static_cast<unsigned char>(ack[10]) | (static_cast<unsigned char>(ack[11]) << 8)),
                  c.sumRight);
        const QJsonObject state = printer.State();
        // Only a rejected packet costs the font. With a wrong sum the answer is spoiled, but the
        // font has been stored.
        EXPECT_EQ(state.value("fonts").toArray().size(), c.statusZero ? 1 : 0);
    }
}

TEST_F(ProgramTest, SettingsSurviveARestartWithTheSameStateFile)
{
    QTemporaryDir dir;
    // Both printers below get this one file, and its folder outlives them.
    const QString stateFile = dir.filePath(QStringLiteral("egret.json"));
    {
        // The inner braces end this printer's object before the second one starts on the same
        // file.
        VirtualPrinterProcess printer;
        ASSERT_TRUE(printer.Start({"--family", "Egret", "--state-file", stateFile}))
            << qPrintable(printer.Log());
        link.ActivatePrinter(QStringLiteral("Egret E4"), printer.PortString());
        QByteArray block;
        ASSERT_EQ(ReadBlock(LibraryKind::Tspl, block), "OK");
        block[42] = 4; // density
        ASSERT_TRUE(ppu::WriteParameterBlock(link, LibraryKind::Tspl, block).Ok());
        // Without this wait the first printer could be ended before the new density was in its
        // state.
        printer.WaitForState(
            [](const QJsonObject& s) { return s.value("settings").toObject().value("density") == 4; });
    }
    VirtualPrinterProcess restarted;
    ASSERT_TRUE(restarted.Start({"--family", "Egret", "--state-file", stateFile}))
        << qPrintable(restarted.Log());
    link.ActivatePrinter(QStringLiteral("Egret E4"), restarted.PortString());
    QByteArray block;
    ASSERT_EQ(ReadBlock(LibraryKind::Tspl, block), "OK");
    // Read back through the port, so the restarted printer really works with the value and does
    // not merely list it.
    EXPECT_EQ(static_cast<int>(block[42]), 4);
}

TEST_F(ProgramTest, NvImagesStoredAndPrintedThroughTheEscLibrary)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Dove"})) << qPrintable(printer.Log());
    QTemporaryDir dir;
    // Both sides are multiples of 8, the unit in which stored pictures are measured: 5 x 2 units,
    // with no filling dots to account for.
    QImage picture(40, 16, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(picture.save(path));

    link.ActivatePrinter(QStringLiteral("Dove D80"), printer.PortString());
    ASSERT_EQ(link.OpenPort(LibraryKind::Esc, link.ActivePrinter.PortString), 0);
    ASSERT_EQ(link.DefineNVImage({path}), 0);
    // 1 centres what follows, so it has to be sent before the picture is printed. Pictures are
    // numbered from 1.
    link.SetAlign(1);
    link.PrintNVImage(1);
    link.ClosePort(LibraryKind::Esc);

    // The receipt ends when the connection closes; its picture is written then.
    const QJsonObject state = printer.WaitForState([](const QJsonObject& s) {
        const QJsonArray jobs = s.value("jobs").toArray();
        return !jobs.isEmpty() && !jobs.first().toObject().value("png").toString().isEmpty();
    });
    const QJsonArray images = state.value("images").toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first().toObject().value("widthDots").toInt(), 40);
    EXPECT_EQ(images.first().toObject().value("heightDots").toInt(), 16);
    const QJsonObject receipt = state.value("jobs").toArray().first().toObject();
    const QJsonObject printed = receipt.value("images").toArray().first().toObject();
    // The paper is 576 dots wide, so the centred picture starts at (576 - 40) / 2 = 268.
    EXPECT_EQ(printed.value("x").toInt(), (576 - 40) / 2);
    const QImage paper(receipt.value("png").toString());
    EXPECT_EQ(DarkPixels(paper, QRect((576 - 40) / 2, 0, 40, 16)), 40 * 16);
    // All 640 black dots lie in the expected place, and the rest of the paper is blank.
    EXPECT_EQ(DarkPixels(paper, paper.rect()), 40 * 16);
}

TEST_F(ProgramTest, TemplateManagerExchangeListsSizesRunsAndDeletesFiles)
{
    VirtualPrinterProcess printer;
    ASSERT_TRUE(printer.Start({"--family", "Egret"})) << qPrintable(printer.Log());
    link.ActivatePrinter(QStringLiteral("Egret E4"), printer.PortString());
    ASSERT_EQ(link.OpenPort(LibraryKind::Tspl, link.ActivePrinter.PortString), 0);
    // The file download: the memory prefix, then the prepared file in pieces of 1024 bytes.
    QByteArray program = "\"SHOW.BAS\"\r\nCLS\r\nTEXT 20,20,\"3\",0,1,1,\"from flash\"\r\n";
    // The line of 1500 blanks brings the file to 1568 bytes, so it goes out in two pieces, 1024
    // and 544, and the printer has to join them.
    program += QByteArray(1500, ' ') + "\r\nPRINT 1\r\nEOP\r\n";
    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "DOWNLOAD F,"), 0);
    for (qsizetype at = 0; at < program.size(); at += 1024)
        ASSERT_EQ(link.WriteData(LibraryKind::Tspl, program.mid(at, 1024)), 0);

    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "ZZZFILES F\r\n"), 0);
    QByteArray list;
    link.ReadDataEOF(list);
    EXPECT_EQ(list, "SHOW.BAS\r");
    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "ZZZFILESSIZE\r\n"), 0);
    QByteArray space;
    // The answer is four 32-bit numbers, low byte first. Bytes 4 to 7 are the flash total: 00 00
    // 40 00 is 0x400000 = 4,194,304.
    EXPECT_EQ(ppu::ReadWithRetry(link, LibraryKind::Tspl, space, 16, 100, 2).received, 16);
    // The zeros after the list's CR are not taken for the start of the space answer.
    EXPECT_EQ(space.mid(4, 4), QByteArray("\x00\x00\x40\x00", 4)) << "flash total 4 MiB";

    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "RUN \"SHOW.BAS\"\r\n"), 0);
    // KILL without a prefix clears only the DRAM; the file lies in flash and goes with the second
    // command, so one deletion is counted.
    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "KILL \"*\"\r\nKILL F,\"*\"\r\n"), 0);
    ASSERT_EQ(link.WriteData(LibraryKind::Tspl, "ZZZFILES F\r\n"), 0);
    QByteArray empty;
    link.ReadDataEOF(empty);
    link.ClosePort(LibraryKind::Tspl);
    // An empty list still has its carriage return, which tells it from no answer.
    EXPECT_EQ(empty, "\r");

    const QJsonObject state = printer.State();
    const QJsonArray jobs = state.value("jobs").toArray();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().toObject().value("texts").toArray().first().toObject().value("text"),
              "from flash");
    EXPECT_TRUE(state.value("files").toArray().isEmpty());
    EXPECT_EQ(state.value("counters").toObject().value("filesDeleted").toInt(), 1);
}

TEST_F(ProgramTest, TheCommandLineIsCheckedAndExplained)
{
    QProcess help;
    help.start(VirtualPrinterProcess::Program(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--fault"));

    // Each row has one mistake and a piece of the message it must give; the first is complete
    // except for the family.
    const struct {
        QStringList arguments;
        const char* message;
    } wrong[] = {
        {{"--listen", "127.0.0.1:0"}, "--family is required"},
        {{"--family", "Heron"}, "unknown family"},
        {{"--family", "Plover", "--language", "PCL"}, "--language"},
        {{"--family", "Plover", "--fault", "explode"}, "explode"},
        {{"--family", "Plover", "--listen", "nowhere:x"}, "--listen"},
    };
    for (const auto& c : wrong) {
        QProcess process;
        process.start(VirtualPrinterProcess::Program(), c.arguments);
        // A printer that accepted the arguments would go on running, and this wait would fail.
        ASSERT_TRUE(process.waitForFinished(10000));
        // Every rejected command line ends with 2, while --help ends with 0.
        EXPECT_EQ(process.exitCode(), 2) << qPrintable(c.arguments.join(' '));
        EXPECT_TRUE(process.readAllStandardError().contains(c.message)) << c.message;
    }
}

} // namespace
