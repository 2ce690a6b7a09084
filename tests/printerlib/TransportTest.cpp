/*
 * Drives the port library and the device node transport over real endpoints, a TCP peer on
 * loopback and a pseudo-terminal pair, and checks bytes, result codes, error texts and time
 * limits. PortTest makes a library and one printer handle, and the fixtures built on it add the
 * far end and, for TCP, other limits. A test sets up the far end first, opens a port string
 * through the handle, then writes and reads and compares. Since several results depend on how long
 * a wait took, the limits chosen in the fixtures and the bounds in the tests must be changed
 * together.
 */
#include "DeviceAccess.h"
#include "DeviceNodeTransport.h"
#include "LoopbackPeer.h"
#include "OrdinaryUser.h"
#include "PortPrinterLibrary.h"
#include "PrinterResult.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using ppu::LibraryKind;
using ppu::PortPrinterLibrary;
using ppu::PrinterHandle;
using ppu::test::LoopbackPeer;
namespace Result = ppu::PrinterResult;

namespace {

// Short limits keep the tests quick; the waits are what the tests measure.
ppu::TransportTimings TestTimings()
{
    ppu::TransportTimings t;
    t.connectTimeoutMs = 1000;
    // The first-byte limit bounds the wait for an answer to begin, the quiet gap ends an answer
    // that has begun, and the next two bound a read up to a terminator and a write that makes no
    // progress.
    t.firstByteTimeoutMs = 200;
    t.quietGapMs = 50;
    t.untilTimeoutMs = 300;
    t.writeStallMs = 300;
    return t;
}

// Gives every byte value in order, 256 bytes per repeat. Zero bytes, CR, LF and the control
// characters a terminal acts on are all among them, so a layer that translates, swallows or stops
// at one of them changes the result.
QByteArray AllByteValues(int repeat = 1)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            bytes.append(static_cast<char>(i));
    return bytes;
}

// Holds the library under test and one printer made in it. The port itself is not opened here, so
// each test chooses its port string and can also test the state before opening.
class PortTest : public ::testing::Test {
protected:
    // Derived fixtures hand in their own limits here because the library takes them when it is
    // constructed, before a derived constructor's body runs.
    explicit PortTest(ppu::TransportTimings timings = TestTimings()) : library(LibraryKind::Esc, timings)
    {
        library.PrtPrinterCreatorW(&handle, QStringLiteral("LM-80"));
    }
    // Streamed after an assertion, which evaluates it only on failure, so it describes the call
    // that has just failed.
    std::string Why() const { return library.LastErrorDescription(handle).toStdString(); }

    PortPrinterLibrary library;
    // Belongs to the library, which drops the printer when another one is made; the tests only
    // pass the handle back and never free it.
    PrinterHandle handle = nullptr;
};

class TcpPort : public PortTest {
protected:
    // The first-byte limit far above the quiet gap, so that a busy machine cannot
    // make the one look like the other.
    static ppu::TransportTimings PatientFirstByte()
    {
        ppu::TransportTimings t = TestTimings();
        // With 1500 ms against a quiet gap of 50 ms, a read that takes less than a second can only
        // have ended at the gap.
        t.firstByteTimeoutMs = 1500;
        return t;
    }
    TcpPort() : PortTest(PatientFirstByte()) {}
    LoopbackPeer peer;
};

TEST_F(TcpPort, BytesArriveUnchangedInBothDirections)
{
    const QByteArray payload = AllByteValues(64);
    peer.Serve(
        [](LoopbackPeer::Connection& c) {
            // The peer takes in the whole payload before it sends anything back, so the 16384
            // bytes cross completely in one direction and then in the other.
            QByteArray got;
            if (c.ReadExactly(got, c.Given().size()))
                c.SendAll(got);
        },
        1, payload);
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    ASSERT_EQ(library.PrtWriteData(handle, payload), 0) << Why();
    QByteArray echoed, part;
    // One read may end at a quiet gap with less than was asked, so the echo is collected piece by
    // piece and each read asks only for what is still due. The check for an empty part keeps a
    // lost byte from turning this into an endless loop.
    while (echoed.size() < payload.size()) {
        ASSERT_EQ(library.PrtReadData(handle, part, payload.size() - echoed.size()), 0) << Why();
        ASSERT_FALSE(part.isEmpty()) << "echo stopped after " << echoed.size() << " bytes";
        echoed += part;
    }
    EXPECT_EQ(echoed, payload);
    EXPECT_EQ(library.PrtPortClose(handle), 0);
}

// Bytes that arrived beyond the count must wait for the next read. Of the 20 sent, the reads of 3,
// 7 and 1 take 11, and the read of 100 must then give the remaining 9, with nothing lost or
// repeated.
TEST_F(TcpPort, ReadsNeverHandOverMoreThanAsked)
{
    peer.Serve([](LoopbackPeer::Connection& c) {
        c.SendAll("0123456789ABCDEFGHIJ");
        // Waiting for one more byte keeps the connection open while the test reads, so that the
        // end of the connection cannot be what ends a read.
        QByteArray ignored;
        c.ReadExactly(ignored, 1);
    });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    QByteArray part;
    QByteArray all;
    for (int wanted : {3, 7, 1}) {
        ASSERT_EQ(library.PrtReadData(handle, part, wanted), 0);
        EXPECT_EQ(part.size(), wanted);
        all += part;
    }
    ASSERT_EQ(library.PrtReadData(handle, part, 100), 0);
    all += part;
    EXPECT_EQ(all, "0123456789ABCDEFGHIJ");
    // This is the byte the peer is waiting for; it lets the serving function return.
    library.PrtWriteData(handle, "x");
}

TEST_F(TcpPort, AReadAskingForTwoBillionBytesHoldsOnlyWhatCame)
{
    // The console reads as many bytes as the user types; the buffer must not be
    // made that large up front.
    peer.Serve([](LoopbackPeer::Connection& c) {
        c.SendAll(QByteArray(100000, 'a') + "end");
        QByteArray ignored;
        c.ReadExactly(ignored, 1);
    });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    QByteArray all, part;
    // The end mark may be split between two reads, so it is looked for in everything collected and
    // not in the latest part.
    while (!all.endsWith("end")) {
        ASSERT_EQ(library.PrtReadData(handle, part, 2000000000), 0) << Why();
        ASSERT_FALSE(part.isEmpty()) << "the answer stopped after " << all.size() << " bytes";
        // The limit is 1 MiB, about ten times all that is sent, yet far below the two billion
        // asked for. It allows any sensible growth of the buffer and fails if the count is
        // reserved.
        EXPECT_LT(part.capacity(), 1 << 20);
        all += part;
    }
    EXPECT_EQ(all.size(), 100003);
    library.PrtWriteData(handle, "x");
}

TEST_F(TcpPort, ReadsWaitForTheFirstByteThenEndAtAQuietGap)
{
    peer.Serve([](LoopbackPeer::Connection& c) {
        c.SendAll("OK");
        QByteArray ignored;
        c.ReadExactly(ignored, 1);
    });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    QByteArray part;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(library.PrtReadData(handle, part, 100), 0);
    // restart gives the time of the first read and begins that of the second in one step, so
    // nothing is lost between the two measurements.
    const qint64 shortAnswer = clock.restart();
    EXPECT_EQ(part, "OK");
    EXPECT_EQ(library.PrtReadData(handle, part, 100), 0);
    const qint64 silence = clock.elapsed();
    EXPECT_TRUE(part.isEmpty()) << "nothing arriving is no failure";
    EXPECT_LT(shortAnswer, 1000) << "a short answer ends after the quiet gap, not the first-byte limit";
    // The full limit is 1500 ms. The bound is 10 ms lower so that rounding in the clocks does not
    // fail a wait that did last its time.
    EXPECT_GE(silence, 1490);
    EXPECT_LT(silence, 5000);
    library.PrtWriteData(handle, "x");
}

// The first answer is 18 bytes: 11 of names, the CR, three zero bytes and "pad". The read returns
// the 12 up to and including the CR. The six after it must be gone when the next answer is read,
// while that answer itself must arrive whole.
TEST_F(TcpPort, ReadUntilTheTerminatorDropsTheRestOfThatAnswerButNotTheNextOne)
{
    peer.Serve([](LoopbackPeer::Connection& c) {
        // The length is given because the zero bytes would otherwise end the array early.
        c.SendAll(QByteArray("A.BMP,B.PCX\r\0\0\0pad", 18));
        QByteArray query;
        if (c.ReadExactly(query, 1))
            c.SendAll("next");
        c.ReadExactly(query, 1);
    });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    QByteArray line;
    // 13 is the code of CR, the terminator, which stays in the returned line.
    EXPECT_EQ(library.PrtReadDataEOF(handle, line, 1024, 13), 0);
    EXPECT_EQ(line, "A.BMP,B.PCX\r");
    // The peer sends "next" only after this byte, which puts the second answer clearly after the
    // remains of the first.
    library.PrtWriteData(handle, "q");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(library.PrtReadDataEOF(handle, line, 1024, 13), 0);
    EXPECT_EQ(line, "next") << "no terminator: what came within the time limit";
    // Without a terminator the read cannot know that the answer is complete, so it waits out its
    // 300 ms even though the four bytes came at once.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 1500);
    library.PrtWriteData(handle, "x");
}

TEST_F(TcpPort, APeerThatClosesMidAnswerGivesWhatCameThenConnectionClosed)
{
    peer.Serve([](LoopbackPeer::Connection& c) { c.SendAll("abcd"); });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    // Once the peer has finished, both the data and the end of the connection are on their way,
    // and the order in which they are reported no longer depends on the threads.
    peer.Join();
    QByteArray part;
    // Data before the end counts as success. The close is reported only by the next read, which
    // has nothing left to give; reporting it here would lose the four bytes or make them look
    // invalid.
    EXPECT_EQ(library.PrtReadData(handle, part, 10), 0);
    EXPECT_EQ(part, "abcd");
    EXPECT_EQ(library.PrtReadData(handle, part, 10), Result::ConnectionClosed);
    EXPECT_TRUE(part.isEmpty());
    EXPECT_NE(library.LastErrorDescription(handle).indexOf("closed"), -1) << Why();
    // Both results are right. The system may accept data for a connection whose far end is gone
    // until that end answers with a reset, so the first write after a close can still succeed.
    const int written = library.PrtWriteData(handle, QByteArray(256 * 1024, 'x'));
    EXPECT_TRUE(written == Result::ConnectionClosed || written == 0) << written;
}

// Uses small buffers so that the system cannot take in much of a large write on behalf of a peer
// that reads nothing, and the stall limit comes into play quickly.
class StalledTcpPort : public PortTest {
protected:
    static ppu::TransportTimings SmallBuffer()
    {
        ppu::TransportTimings t = TestTimings();
        t.sendBufferBytes = 4096;
        return t;
    }
    StalledTcpPort() : PortTest(SmallBuffer()) {}
    LoopbackPeer peer{4096};
};

TEST_F(StalledTcpPort, APrinterThatStopsTakingDataEndsTheWriteWithACode)
{
    // The printer takes the connection and then no data until the peer is released.
    peer.Serve([](LoopbackPeer::Connection& c) { c.HoldUntilReleased(); });
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    QElapsedTimer clock;
    clock.start();
    // 8 MiB is far more than the buffers between the two ends hold. The write moves some of it,
    // then makes no progress for the 300 ms of the stall limit and gives up; the description below
    // names the full size, 8388608.
    EXPECT_EQ(library.PrtWriteData(handle, QByteArray(8 * 1024 * 1024, 'x')), Result::WriteIncomplete);
    EXPECT_LT(clock.elapsed(), 2000);
    // The peer holds its connection until told otherwise, so it must be released for its serving
    // function to end.
    peer.Release();
    EXPECT_NE(library.LastErrorDescription(handle).indexOf(QStringLiteral("of 8388608 bytes")), -1) << Why();
}

TEST_F(TcpPort, OpeningAnOpenPortAnswers5AndAfterCloseItOpensAgain)
{
    // The 2 is needed because the port is opened twice with success; the attempt in between is
    // answered by the library without a new connection.
    peer.Serve([](LoopbackPeer::Connection& c) { c.ReadUntilClosed(2000); }, 2);
    ASSERT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    EXPECT_EQ(library.PrtPortOpenW(handle, peer.PortString()), Result::AlreadyOpen);
    EXPECT_EQ(library.PrtPortClose(handle), 0);
    EXPECT_EQ(library.PrtPortOpenW(handle, peer.PortString()), 0) << Why();
    EXPECT_EQ(library.PrtPortClose(handle), 0);
    EXPECT_EQ(library.PrtPortClose(handle), 0) << "closing a closed port is harmless";
}

// A call is refused for one of two reasons: the handle is known but its port is closed, or the
// handle names no printer of this library. The second holds for null, for the address of something
// else and for a handle that is valid in another library.
TEST_F(PortTest, TransfersNeedAnOpenPortAndAHandleOfThisLibrary)
{
    QByteArray buffer;
    EXPECT_EQ(library.PrtWriteData(handle, "x"), Result::PortNotOpen);
    EXPECT_EQ(library.PrtReadData(handle, buffer, 4), Result::PortNotOpen);
    // Just an address that is no printer. The library has to recognise that from the pointer's
    // value, before it reads anything through it.
    int foreign = 0;
    EXPECT_EQ(library.PrtPortOpenW(&foreign, "NET,127.0.0.1"), Result::BadHandle);
    EXPECT_EQ(library.PrtPortOpenW(nullptr, "NET,127.0.0.1"), Result::BadHandle);
    PortPrinterLibrary other(LibraryKind::Tspl);
    EXPECT_EQ(other.PrtWriteData(handle, "x"), Result::BadHandle);
    EXPECT_EQ(library.ModelOf(handle), "LM-80");

    // Why the printer link holds no handle: the failed create, else none was made.
    PrinterHandle none = nullptr;
    EXPECT_EQ(other.PrtPrinterCreatorW(&none, " "), Result::BadArgument);
    EXPECT_EQ(none, nullptr);
    // With no handle to ask about, a null handle gives the library's own last reason: here the
    // model name that was only a blank, and below, in a library that never tried, that no printer
    // was made.
    EXPECT_NE(other.LastErrorDescription(nullptr).indexOf("no printer model"), -1);
    EXPECT_NE(PortPrinterLibrary(LibraryKind::Cpcl)
                  .LastErrorDescription(nullptr)
                  .indexOf("no printer has been made"),
              -1);
}

// Selecting printers again and again keeps one printer per library: the earlier one goes
// with its port, and its handle is refused rather than taken for the new printer.
TEST_F(PortTest, ANewPrinterReplacesTheEarlierOneAndItsHandle)
{
    PortPrinterLibrary other(LibraryKind::Esc);
    PrinterHandle first = nullptr;
    ASSERT_EQ(other.PrtPrinterCreatorW(&first, "LM-58"), 0);
    // Repeated because memory just released may be given out again. If a new printer could get the
    // earlier one's address as its handle, a stale handle would quietly drive the new printer; the
    // check that the two differ guards against that.
    for (int i = 0; i < 3; ++i) {
        PrinterHandle earlier = first;
        ASSERT_EQ(other.PrtPrinterCreatorW(&first, "LM-80"), 0);
        EXPECT_NE(first, earlier);
        EXPECT_EQ(other.ModelOf(earlier), QString()) << "the earlier printer is still held";
        EXPECT_EQ(other.PrtPortOpenW(earlier, "NET,127.0.0.1"), Result::BadHandle);
        EXPECT_EQ(other.ModelOf(first), "LM-80");
    }
    // Handles of two libraries never meet.
    EXPECT_EQ(library.PrtPortOpenW(first, "NET,127.0.0.1"), Result::BadHandle);
    EXPECT_EQ(other.PrtPortOpenW(handle, "NET,127.0.0.1"), Result::BadHandle);
}

// The strings fail in different places: a network port with no host, a serial port whose baud rate
// is no number, and text that names no kind of port. The description repeats the string, so a user
// can see what was read.
TEST_F(PortTest, MalformedPortStringsGiveACodeAndSayWhy)
{
    for (const char* port : {"", "NET,", "COM1,BAUDRATE_fast", "printer please"}) {
        EXPECT_EQ(library.PrtPortOpenW(handle, port), Result::BadPortString) << port;
        EXPECT_NE(library.LastErrorDescription(handle).indexOf(QString::fromLatin1(port)), -1) << Why();
    }
}

// With no printer attached, each kind of port fails fast with a code and a reason.
TEST_F(PortTest, UnreachablePortsGiveACodeAndADescriptionWithinSeconds)
{
    // Nothing listens on this port, so the connection is refused at once instead of running into
    // the time limit.
    const int unused = LoopbackPeer::UnusedPort();
    const struct {
        QString port;
        int code; // 0: any non-zero code
        QString says;
    } cases[] = {
        {QStringLiteral("USB"), 0, QStringLiteral("USB")},
        {QStringLiteral("/dev/ttyNONEXISTENT,BAUDRATE_9600"), Result::PortNotFound,
         QStringLiteral("/dev/ttyNONEXISTENT: no such device")},
        {QStringLiteral("NET,127.0.0.1:%1").arg(unused), Result::ConnectionRefused,
         QStringLiteral("127.0.0.1:%1 refused the connection").arg(unused)},
        {QStringLiteral("LPT9"), Result::PortNotFound, QStringLiteral("LPT9: no parallel port present")},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const int result = library.PrtPortOpenW(handle, c.port);
        // The bound leaves room for the 1000 ms connect limit set in TestTimings and still catches
        // a wait with the system's much longer default.
        EXPECT_LT(clock.elapsed(), 3000) << c.port.toStdString();
        if (c.code == 0)
            EXPECT_NE(result, 0) << c.port.toStdString();
        else
            EXPECT_EQ(result, c.code) << c.port.toStdString() << ": " << Why();
        EXPECT_NE(library.LastErrorDescription(handle).indexOf(c.says), -1) << Why();
        library.PrtPortClose(handle);
    }
}

// A serial line through a pseudo-terminal pair: the library opens the terminal side,
// the test plays the printer on the controlling side.
class SerialLine : public PortTest {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process, where closing it could send the process a hang-up signal.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        // The terminal side cannot be opened until it has been unlocked, so this and the grant
        // before it must precede any use of the device name.
        ASSERT_EQ(::unlockpt(master), 0);
        // ptsname returns a buffer that its next call overwrites; the name is therefore copied at
        // once.
        device = QString::fromLocal8Bit(::ptsname(master));
    }
    // Runs even when SetUp stopped at a failed assertion, hence the check for a master that was
    // never opened. The library's side is closed first, so that it does not meet a line that has
    // already hung up.
    void TearDown() override
    {
        library.PrtPortClose(handle);
        if (master >= 0)
            ::close(master);
    }
    // Collects what the library sent, up to count bytes. It returns fewer after two seconds
    // without data or when the read fails, so a loss shows up in the caller's comparison and not
    // as a test that hangs.
    QByteArray ReadMaster(int count)
    {
        QByteArray out;
        char buffer[4096];
        while (out.size() < count) {
            pollfd entry{master, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                break;
            // Never reads past count, so bytes sent afterwards stay in the line for the next call.
            const ssize_t n = ::read(master, buffer, std::min<size_t>(sizeof buffer, count - out.size()));
            if (n <= 0)
                break;
            out.append(buffer, static_cast<int>(n));
        }
        return out;
    }
    int master = -1;
    QString device;
};

// Passes only if the library has put the line into raw mode on opening. A terminal in its usual
// mode would turn LF into CR LF, echo input and act on control characters, and the payload holds
// all of these.
TEST_F(SerialLine, BytesArriveUnchangedInBothDirections)
{
    ASSERT_EQ(library.PrtPortOpenW(handle, device + ",BAUDRATE_115200"), 0) << Why();
    const QByteArray payload = AllByteValues(4);
    ASSERT_EQ(library.PrtWriteData(handle, payload), 0) << Why();
    EXPECT_EQ(ReadMaster(payload.size()), payload);

    // The test writes all 1024 bytes before anyone reads them, which works because the terminal's
    // own buffer holds that many.
    ASSERT_EQ(::write(master, payload.constData(), payload.size()), payload.size());
    QByteArray received, part;
    while (received.size() < payload.size()) {
        ASSERT_EQ(library.PrtReadData(handle, part, payload.size() - received.size()), 0) << Why();
        ASSERT_FALSE(part.isEmpty()) << "stopped after " << received.size() << " bytes";
        received += part;
    }
    EXPECT_EQ(received, payload);
}

TEST_F(SerialLine, ReadsRespectCountAndTimeLimit)
{
    ASSERT_EQ(library.PrtPortOpenW(handle, device + ",BAUDRATE_9600"), 0) << Why();
    ASSERT_EQ(::write(master, "0123456789", 10), 10);
    QByteArray part;
    EXPECT_EQ(library.PrtReadData(handle, part, 4), 0);
    EXPECT_EQ(part, "0123");
    EXPECT_EQ(library.PrtReadData(handle, part, 100), 0);
    EXPECT_EQ(part, "456789");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(library.PrtReadData(handle, part, 4), 0);
    EXPECT_TRUE(part.isEmpty());
    // This fixture keeps the standard limits, so silence ends the read after the 200 ms first-byte
    // limit; 190 allows for rounding.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(SerialLine, APrinterThatStopsTakingDataEndsTheWriteWithACode)
{
    ASSERT_EQ(library.PrtPortOpenW(handle, device + ",BAUDRATE_115200"), 0) << Why();
    QElapsedTimer clock;
    clock.start();
    // Nobody reads the controlling side. The terminal's buffer fills after a small part of the 4
    // MiB, and the stall limit ends the write.
    EXPECT_EQ(library.PrtWriteData(handle, QByteArray(4 * 1024 * 1024, 'x')), Result::WriteIncomplete);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_NE(library.LastErrorDescription(handle).indexOf(device), -1) << Why();
}

// The first printer's port is left open on purpose. Making the second printer must close it, since
// the old handle is refused from then on and nobody could close it any more.
TEST_F(SerialLine, ANewPrinterReleasesThePortTheReplacedOneLeftOpen)
{
    const QString port = device + ",BAUDRATE_9600";
    ASSERT_EQ(library.PrtPortOpenW(handle, port), 0) << Why();
    PrinterHandle replacement = nullptr;
    ASSERT_EQ(library.PrtPrinterCreatorW(&replacement, QStringLiteral("LM-80")), 0);
    EXPECT_EQ(library.PrtPortOpenW(replacement, port), 0)
        << library.LastErrorDescription(replacement).toStdString();
    EXPECT_EQ(library.PrtWriteData(handle, "x"), Result::BadHandle);
    ASSERT_EQ(library.PrtWriteData(replacement, "ok"), 0);
    EXPECT_EQ(ReadMaster(2), "ok");
    // TearDown closes only through the fixture's handle, which is stale by now, so the new
    // printer's port is closed here.
    library.PrtPortClose(replacement);
}

// A terminal node only its group may use, as serial adapters (group dialout) and
// printer nodes (group lp) are: opened by a user outside the group, as a serial line
// through the library and as a printer node, the description says that access was
// denied, to whom the node belongs and that joining its group grants access.
TEST_F(SerialLine, ANodeClosedToTheUserNamesTheGroupThatGrantsAccess)
{
    const QByteArray node = QFile::encodeName(device);
    // Only root may give the node to another group. For other users it keeps the group it was
    // created with, and the test reads that name below instead of assuming one. The number 20
    // stands in where the system has no group called dialout.
    if (::geteuid() == 0) {
        const group* dialout = ::getgrnam("dialout");
        ASSERT_EQ(::chown(node.constData(), 0, dialout != nullptr ? dialout->gr_gid : 20), 0);
    }
    // The owner gets no rights at all. This matters when the test's own user owns the node,
    // because an owner is judged by the owner's rights even if the group would be let in.
    ASSERT_EQ(::chmod(node.constData(), S_IRGRP | S_IWGRP), 0);
    const QString group = QFileInfo(device).group();
    // Root passes over file permissions, so the denial can only be seen as an ordinary user. The
    // function reports through its return value and standard error, not through test assertions.
    const int result = ppu::test::RunAsOrdinaryUser(QFileInfo(device).absolutePath(), [&] {
        // The advance check must agree with what opening the node does, so it is asked about the
        // same node before the two attempts.
        bool ok = !ppu::MayOpenDevice(device);
        if (!ok)
            std::fprintf(stderr, "%s counts as open to this user\n", node.constData());
        const auto check = [&](int row, int code, const QString& why) {
            const bool told = code == Result::AccessDenied &&
                              why.startsWith(device + QStringLiteral(": access denied")) &&
                              why.contains(QStringLiteral(":%1 (").arg(group)) &&
                              why.contains(QStringLiteral("group %1").arg(group)) &&
                              why.contains(QStringLiteral("log out and in again"));
            if (!told)
                std::fprintf(stderr, "row %d: code %d, \"%s\"\n", row, code, qPrintable(why));
            // Collects the verdict without stopping, so both kinds of transport are tried and each
            // failure prints its own row.
            ok = ok && told;
        };
        const int serialCode = library.PrtPortOpenW(handle, device + ",BAUDRATE_9600");
        check(1, serialCode, library.LastErrorDescription(handle));
        ppu::DeviceNodeTransport printerNode(device, TestTimings());
        check(2, printerNode.Open(), printerNode.Error());
        return ok;
    });
    if (result == ppu::test::NoReach)
        GTEST_SKIP() << device.toStdString() << " is closed to ordinary users";
    EXPECT_EQ(result, 0) << "details on standard error";
}

// The device node path used for parallel ports and the kernel's USB printer node,
// tried on a terminal node in raw mode.
TEST_F(SerialLine, ADeviceNodeCarriesBytesBothWaysAndAMissingNodeIsNotFound)
{
    termios raw{};
    // The settings belong to the pair as a whole, so they can be changed from the controlling
    // side. Raw mode is set by the test because this path treats the node as a plain printer
    // device; otherwise the terminal would alter line ends and hold back input until a line is
    // complete.
    ASSERT_EQ(::tcgetattr(master, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(master, TCSANOW, &raw), 0);
    ppu::DeviceNodeTransport node(device, TestTimings());
    ASSERT_EQ(node.Open(), 0) << node.Error().toStdString();
    EXPECT_EQ(node.Open(), Result::AlreadyOpen);
    const QByteArray payload = AllByteValues(2);
    ASSERT_EQ(node.WriteAll(payload), 0) << node.Error().toStdString();
    EXPECT_EQ(ReadMaster(payload.size()), payload);
    ASSERT_EQ(::write(master, "status", 6), 6);
    QByteArray answer;
    // Asks for 64 bytes and gets six: the quiet gap ends the answer here as it does on the other
    // kinds of port.
    EXPECT_EQ(node.Read(answer, 64), 0);
    EXPECT_EQ(answer, "status");
    node.Close();
    EXPECT_EQ(node.WriteAll("x"), Result::PortNotOpen);

    ppu::DeviceNodeTransport missing(QStringLiteral("/dev/usb/lpNONE"), TestTimings());
    EXPECT_EQ(missing.Open(), Result::PortNotFound);
    EXPECT_EQ(missing.Error(), "/dev/usb/lpNONE: no such device");
}

} // namespace
