/*
 * Checks how a 256-byte parameter block is read from and written to a printer, using scripted
 * libraries instead of a connection. A test selects a printer, queues answers and result codes in
 * a fake library, runs the exchange, then compares the logged calls, the recorded pauses and the
 * outcome. Selecting comes first because it forgets the earlier calls; anything logged afterwards
 * belongs to the exchange under test. Separate tests cover the byte sum, the retrying read,
 * draining of old input, and reading over a port the caller has opened.
 */
#include "ParameterExchange.h"
#include "LinkFixture.h"

using ppu::LibraryKind;
using ppu::test::AllLibraries;
using ppu::test::LinkFixture;
using ppu::test::NameOf;

namespace {

// A block with the marker, some settings and a correct checksum.
QByteArray ValidBlock(unsigned char marker = 0x78)
{
    QByteArray block(256, '\0');
    block[0] = static_cast<char>(marker);
    // Since 37 is odd, no value repeats within these positions, so a part stored at the wrong
    // offset changes the block. For example, i = 7 gives 259, which is cut to 3.
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * 37) & 0xFF);
    // The sum covers bytes 0 to 253, marker included, and is stored low byte first. With the
    // default marker it is 32359 or 0x7E67, so the block ends in 0x67 0x7E.
    const quint16 sum = ppu::ByteSum16(block, 254);
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
}

TEST(ByteSum16, SumsTheFirstCountBytesModulo65536)
{
    // 300 bytes of 0xFF sum to 76500, which leaves 10964 or 0x2AD4 after one wrap at 65536; 258 of
    // them leave 254. Bytes count as unsigned, and a count of zero or below gives 0 instead of
    // reading anything.
    const struct {
        QByteArray bytes;
        int count;
        quint16 sum;
    } cases[] = {
        {"abc", 3, 0x0126},
        {QByteArray(300, '\xFF'), 300, 0x2AD4},
        {QByteArray(300, '\xFF'), 2, 0x01FE}, // the caller picks the count
        {"abc", 0, 0},
        {"abc", -4, 0},
        {QByteArray(258, '\xFF'), 258, static_cast<quint16>(258 * 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ppu::ByteSum16(c.bytes, c.count), c.sum) << c.bytes.size() << " bytes, count " << c.count;
}

class BlockExchange : public LinkFixture {
protected:
    // A selected printer with handles in all three libraries; the calls made so far
    // are forgotten.
    void Select(int protocolKind)
    {
        link.ActivePrinter.ProtocolKind = static_cast<ppu::ProtocolKind>(protocolKind);
        link.ActivePrinter.PortString = QStringLiteral("NET,127.0.0.1");
        // Creating the printers logs calls too. Clearing each fake afterwards makes the port open
        // the first logged call, which tests rely on when they index the calls or compare the
        // whole list.
        for (LibraryKind kind : AllLibraries) {
            link.CreatePrinter(kind, QStringLiteral("LM"));
            Fake(kind).Clear();
        }
    }
    // "OK" and the block, or the text of the failure's message key.
    QString Read(LibraryKind kind, QByteArray& block)
    {
        const ppu::BlockExchangeResult result = ppu::ReadParameterBlock(link, kind);
        // Each failed step has its own message text, so comparing the returned string also tells
        // which step failed.
        if (!result.Ok())
            return texts.Global(ppu::OutcomeKey(result.outcome.step));
        // Reached only on success, so after a failure the caller's block still holds what it held
        // before.
        block = result.block;
        return QStringLiteral("OK");
    }
    bool Write(LibraryKind kind, const QByteArray& block)
    {
        // Kept as a member so that a test can look at the failed step and its code after the plain
        // true or false.
        lastWrite = ppu::WriteParameterBlock(link, kind, block);
        return lastWrite.Ok();
    }
    ppu::BlockExchangeResult lastWrite;

    // The byte counts asked for in each read call, in order. They show how much the exchange
    // thought was still missing.
    QList<int> ReadSizes(LibraryKind kind)
    {
        QList<int> sizes;
        for (const auto& call : Fake(kind).calls)
            if (call.function == "PrtReadData")
                sizes << call.number;
        return sizes;
    }
};

TEST_F(BlockExchange, CommandsDependOnTheLibraryAndForTsplOnTheProtocol)
{
    // The text commands belong to TSPL with protocol kind 1 alone. TSPL with another kind, and the
    // other two libraries, use the two-byte commands.
    const struct {
        LibraryKind library;
        int protocolKind;
        QByteArray read;
        QByteArray write;
    } cases[] = {
        {LibraryKind::Esc, 0, "\x12\x62", "\x12\x63"},  {LibraryKind::Cpcl, 3, "\x12\x62", "\x12\x63"},
        {LibraryKind::Tspl, 1, "ZZZCR\n", "ZZZCW "},    {LibraryKind::Tspl, 0, "\x12\x62", "\x12\x63"},
        {LibraryKind::Tspl, 3, "\x12\x62", "\x12\x63"},
    };
    for (const auto& c : cases) {
        Select(c.protocolKind);
        Fake(c.library).Answer(ValidBlock());
        QByteArray block;
        EXPECT_EQ(Read(c.library, block), "OK");
        EXPECT_TRUE(Write(c.library, ValidBlock()));
        // One write for the read command, then two for the write: its command and the block
        // itself.
        const QList<QByteArray> writes = Fake(c.library).Writes();
        ASSERT_EQ(writes.size(), 3) << NameOf(c.library);
        EXPECT_EQ(writes[0], c.read) << NameOf(c.library) << " kind " << c.protocolKind;
        EXPECT_EQ(writes[1], c.write) << NameOf(c.library) << " kind " << c.protocolKind;
    }
}

TEST_F(BlockExchange, AWholeBlockIsReadOnceCheckedAndCopied)
{
    Select(0);
    const QByteArray sent = ValidBlock();
    esc.Answer(sent);
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Esc, block), "OK");
    EXPECT_EQ(block, sent);
    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtReadData", "PrtPortClose"}));
    EXPECT_EQ(esc.calls[0].text, "NET,127.0.0.1");
    EXPECT_EQ(ReadSizes(LibraryKind::Esc), QList<int>{256});
    // The waits of 200 and 50 belong to a read that goes well; there is no 100 between them
    // because no try came back short.
    EXPECT_EQ(pause.waits, (QList<int>{200, 50}));
}

TEST_F(BlockExchange, AWholeBlockWithEmptyChecksumBytesGetsNoTailRead)
{
    Select(0);
    QByteArray sent = ValidBlock();
    // ValidBlock ends in nonzero checksum bytes, so zeroing them makes the sum wrong while the
    // block stays complete. Completeness is judged by the bytes received, not by whether the end
    // of the block looks filled.
    sent[254] = 0;
    sent[255] = 0;
    esc.Answer(sent);
    QByteArray block(256, '\x11');
    EXPECT_EQ(Read(LibraryKind::Esc, block), "Checksum wrong");
    EXPECT_EQ(ReadSizes(LibraryKind::Esc), QList<int>{256});
    EXPECT_EQ(block, QByteArray(256, '\x11')) << "a failed read leaves the caller's block alone";
}

TEST_F(BlockExchange, AShortBlockIsCompletedByTheTailReadAtItsOffset)
{
    Select(0);
    const QByteArray sent = ValidBlock();
    // 120, 80 and 56 bytes make up 256. Each request asks only for the rest, 256, then 136, then
    // 56, and each of the two short answers costs a pause of 100.
    esc.Answer(sent.left(120));
    esc.Answer(sent.mid(120, 80));
    esc.Answer(sent.mid(200));
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Esc, block), "OK");
    EXPECT_EQ(block, sent);
    EXPECT_EQ(ReadSizes(LibraryKind::Esc), (QList<int>{256, 136, 56}));
    EXPECT_EQ(pause.waits, (QList<int>{200, 100, 100, 50}));
}

// With 56 bytes that never arrive, ESC and TSPL stop after four reads and CPCL after six. The two
// extra reads are the second attempt at the tail.
TEST_F(BlockExchange, OnlyCpclTriesTheTailTwice)
{
    const struct {
        LibraryKind library;
        int protocolKind;
        QList<int> reads;
    } cases[] = {
        {LibraryKind::Esc, 0, {256, 56, 56, 56}},
        {LibraryKind::Tspl, 1, {256, 56, 56, 56}},
        {LibraryKind::Cpcl, 3, {256, 56, 56, 56, 56, 56}},
    };
    for (const auto& c : cases) {
        Select(c.protocolKind);
        ppu::test::FakePrinterLibrary& fake = Fake(c.library);
        fake.answers.clear();
        // The marker in byte 0 did arrive, so the incomplete block gets past that test and fails
        // on the checksum. The port is closed all the same.
        fake.Answer(ValidBlock().left(200));
        QByteArray block;
        EXPECT_EQ(Read(c.library, block), "Checksum wrong") << NameOf(c.library);
        EXPECT_EQ(ReadSizes(c.library), c.reads) << NameOf(c.library);
        EXPECT_EQ(fake.Functions().last(), "PrtPortClose");
    }
}

TEST_F(BlockExchange, CpclCollectsATailThatArrivesOnlyInTheSecondTailRead)
{
    Select(3);
    const QByteArray sent = ValidBlock();
    // The first four reads bring 200 bytes and then nothing three times, which is where the other
    // libraries would give up. The last two bring 30 and 26 bytes, the second asking only for the
    // 26 still missing.
    cpcl.Answer(sent.left(200));
    cpcl.Answer("");
    cpcl.Answer("");
    cpcl.Answer("");
    cpcl.Answer(sent.mid(200, 30));
    cpcl.Answer(sent.mid(230));
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Cpcl, block), "OK");
    EXPECT_EQ(block, sent);
    EXPECT_EQ(ReadSizes(LibraryKind::Cpcl), (QList<int>{256, 56, 56, 56, 56, 26}));
}

TEST_F(BlockExchange, TheMarkerIsTestedBeforeTheChecksum)
{
    Select(0);
    esc.Answer(ValidBlock(0x79)); // right checksum, wrong marker
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Esc, block), "Read failed");
    EXPECT_TRUE(block.isEmpty());
    esc.Answer(""); // nothing at all: the marker is missing too
    EXPECT_EQ(Read(LibraryKind::Esc, block), "Read failed");
}

TEST_F(BlockExchange, ReadFailuresOfOpenAndCommand)
{
    Select(0);
    // The result code of the failed call must reach LastResult unchanged, beside the message for
    // the step.
    esc.Script("PrtPortOpenW", {3});
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Esc, block), "Open port failed");
    EXPECT_EQ(esc.Functions(), QStringList{"PrtPortOpenW"}) << "nothing to close after a failed open";
    EXPECT_EQ(link.ActivePrinter.LastResult, 3);

    esc.Clear();
    esc.Script("PrtWriteData", {20});
    EXPECT_EQ(Read(LibraryKind::Esc, block), "Write failed");
    // Once the port is open, a failed command still closes it, and LastResult keeps the 20 of the
    // write rather than the result of the close.
    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtPortClose"}));
    EXPECT_EQ(link.ActivePrinter.LastResult, 20);

    // Without a handle the exchange reports a failed open before it calls the library at all.
    link.ActivePrinter.TsplHandle = nullptr;
    EXPECT_EQ(Read(LibraryKind::Tspl, block), "Open port failed");
    EXPECT_TRUE(tspl.calls.empty());
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(BlockExchange, TsplTakesAlreadyOpenAsOpen)
{
    Select(1);
    tspl.Script("PrtPortOpenW", {5, 5});
    tspl.Answer(ValidBlock());
    QByteArray block;
    EXPECT_EQ(Read(LibraryKind::Tspl, block), "OK");
    tspl.Script("PrtPortOpenW", {5, 5});
    // The command succeeds and the block fails with 21, which can only happen if the open result 5
    // was accepted.
    tspl.Script("PrtWriteData", {0, 21});
    EXPECT_FALSE(Write(LibraryKind::Tspl, block));
    EXPECT_EQ(lastWrite.outcome.step, ppu::ExchangeStep::Write) << "the block, not the open, failed";
    EXPECT_EQ(link.ActivePrinter.LastResult, 21);

    esc.Script("PrtPortOpenW", {5});
    EXPECT_FALSE(Write(LibraryKind::Esc, block)) << "only TSPL takes 5 as open";
    EXPECT_EQ(link.ActivePrinter.LastResult, 5);
}

TEST_F(BlockExchange, WriteSendsAFreshChecksumAndLeavesTheCallersBlockAlone)
{
    Select(0);
    QByteArray block(256, '\0');
    block[0] = 0x78;
    // Stale checksum bytes that the writer must replace. Only the marker is nonzero in the first
    // 254 bytes, so the fresh sum is 0x0078 and the block goes out ending in 0x78 0x00.
    block[254] = '\x12';
    block[255] = '\x34';
    const QByteArray before = block;
    EXPECT_TRUE(Write(LibraryKind::Esc, block));
    EXPECT_EQ(block, before);
    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtWriteData", "PrtPortClose"}));
    // The first write is the command, the second the block.
    const QByteArray sent = esc.Writes()[1];
    ASSERT_EQ(sent.size(), 256);
    EXPECT_EQ(sent.left(254), before.left(254));
    EXPECT_EQ(static_cast<unsigned char>(sent[254]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(sent[255]), 0x00);
    EXPECT_EQ(pause.waits, QList<int>{20});
}

TEST_F(BlockExchange, WriteFailures)
{
    Select(0);
    const QByteArray block = ValidBlock();

    // The first write is the command. When it fails, the block must not follow, but the port is
    // still closed.
    esc.Script("PrtWriteData", {20});
    EXPECT_FALSE(Write(LibraryKind::Esc, block));
    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtPortClose"}))
        << "block not sent";
    EXPECT_EQ(link.ActivePrinter.LastResult, 20);

    esc.Clear();
    // Now the command passes and the block fails. Both cases report the Write step, so the code
    // and the logged calls tell them apart.
    esc.Script("PrtWriteData", {0, 21});
    EXPECT_FALSE(Write(LibraryKind::Esc, block));
    EXPECT_EQ(esc.Functions().last(), "PrtPortClose");
    EXPECT_EQ(link.ActivePrinter.LastResult, 21);
    EXPECT_EQ(lastWrite.outcome.step, ppu::ExchangeStep::Write);
    EXPECT_EQ(lastWrite.outcome.code, 21);

    // A missing handle gives -6 at the open step, with no call to the library.
    link.ActivePrinter.CpclHandle = nullptr;
    EXPECT_FALSE(Write(LibraryKind::Cpcl, block));
    EXPECT_EQ(lastWrite.outcome.step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(lastWrite.outcome.code, -6);
    EXPECT_TRUE(cpcl.calls.empty());
    EXPECT_EQ(link.ActivePrinter.LastResult, -6);
}

TEST_F(BlockExchange, ReadWithRetryCollectsOverItsTriesAndPausesAfterShortOnes)
{
    // In the fourth row 3 bytes arrive, then nothing twice, then 3 and 6: the requests go 12, 9,
    // 9, 9, 6, and the complete read ends without a pause. In the last row every try falls short,
    // so a pause follows the fifth as well. Running out of tries is no error in itself; the result
    // is that of the last call.
    const struct {
        QList<QByteArray> answers;
        QList<int> results;
        int wanted, tries;
        int received, result;
        QList<int> reads, waits;
    } cases[] = {
        {{"ab"}, {}, 2, 2, 2, 0, {2}, {}},
        {{"a", "b"}, {}, 2, 2, 2, 0, {2, 1}, {100}},
        {{"", ""}, {0, 30}, 2, 2, 0, 30, {2, 2}, {100, 100}}, // result of the last call
        {{"abc", "", "", "def", "ghijkl"}, {}, 12, 5, 12, 0, {12, 9, 9, 9, 6}, {100, 100, 100, 100}},
        {{"abc"}, {}, 12, 5, 3, 0, {12, 9, 9, 9, 9}, {100, 100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        Select(0);
        esc.answers = c.answers;
        // Result codes left over from the row before would otherwise be handed to this row's
        // reads.
        esc.results.clear();
        esc.Script("PrtReadData", c.results);
        pause.waits.clear();
        QByteArray dest;
        const ppu::ReadOutcome outcome =
            ppu::ReadWithRetry(link, LibraryKind::Esc, dest, c.wanted, 100, c.tries);
        EXPECT_EQ(outcome.received, c.received);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(dest, c.answers.join().left(c.received));
        EXPECT_EQ(ReadSizes(LibraryKind::Esc), c.reads);
        EXPECT_EQ(pause.waits, c.waits);
    }
}

TEST_F(BlockExchange, ReadWithRetryNeverTakesMoreThanAskedAndWritesAtTheOffset)
{
    Select(0);
    // A library that overfills the buffer: the surplus is not taken.
    class Overfilling : public ppu::test::FakePrinterLibrary {
        int PrtReadData(ppu::PrinterHandle, QByteArray& buffer, int) override
        {
            buffer = "0123456789";
            return 0;
        }
    } greedy;
    // The fixture's link is bound to its own ESC fake, so the overfilling library needs a link of
    // its own, and a printer created in it to have a handle.
    ppu::PrinterLink greedyLink(tspl, cpcl, greedy, catalogue, pause);
    greedyLink.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM"));
    QByteArray dest("xy");
    // Asks for 4 bytes at offset 2. The library delivers ten, of which "0123" is taken and put
    // behind the existing "xy".
    const ppu::ReadOutcome outcome = ppu::ReadWithRetry(greedyLink, LibraryKind::Esc, dest, 4, 100, 2, 2);
    EXPECT_EQ(outcome.received, 4);
    EXPECT_EQ(dest, "xy0123");
}

} // namespace

namespace {

// A form that opened the port itself reads the block over that port: no open, no close.
TEST_F(BlockExchange, ReadOnAnOpenPortLeavesThePortToTheCaller)
{
    for (LibraryKind kind : AllLibraries) {
        SCOPED_TRACE(NameOf(kind));
        // Protocol kind 1 makes TSPL use its text commands, so both command families are sent over
        // an open port.
        Select(kind == LibraryKind::Tspl ? 1 : kind == LibraryKind::Cpcl ? 3 : 0);
        Fake(kind).Answer(ValidBlock());
        const ppu::BlockExchangeResult result = ppu::ReadParameterBlockOnOpenPort(link, kind);
        EXPECT_TRUE(result.Ok()) << ppu::OutcomeKey(result.outcome.step).toStdString();
        EXPECT_EQ(result.block, ValidBlock());
        EXPECT_EQ(Fake(kind).Functions(), (QStringList{"PrtWriteData", "PrtReadData"}));
    }
}

TEST_F(BlockExchange, DrainingReadsUntilAReadBringsLessThanABlock)
{
    // A full read of 256 cannot show whether more is waiting, so 512 bytes take a third, empty
    // read, while 300 end with the second read of 44. Even an empty line costs one read. In the
    // last row the limit of two reads leaves 512 bytes of the answer in the queue.
    const struct {
        QList<QByteArray> pending;
        int maxReads;
        int dropped;
        int reads;
        int left; // answers still queued
    } rows[] = {
        /* 1 */ {{}, 8, 0, 1, 0},
        /* 2 */ {{QByteArray(40, 'x')}, 8, 40, 1, 0},
        /* 3 */ {{QByteArray(300, 'x')}, 8, 300, 2, 0},
        /* 4 */ {{QByteArray(512, 'x'), QByteArray()}, 8, 512, 3, 0},
        /* 5 */ {{QByteArray(1024, 'x')}, 2, 512, 2, 1}, // the bound holds
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        Select(1);
        tspl.answers = row.pending;
        EXPECT_EQ(ppu::DrainPendingInput(link, LibraryKind::Tspl, row.maxReads), row.dropped);
        // Expects as many entries of 256 as the row has reads: each one asks for a whole block.
        EXPECT_EQ(ReadSizes(LibraryKind::Tspl), QList<int>(row.reads, 256));
        EXPECT_EQ(tspl.answers.size(), row.left);
        EXPECT_TRUE(tspl.Writes().isEmpty());
    }
}

} // namespace
