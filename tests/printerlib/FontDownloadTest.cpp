/*
 * Checks the sending of a font to a printer in numbered packets, each answered by an
 * acknowledgement. The first tests cover the plain functions that build packets, count them and
 * judge acknowledgements. The others run a download over a scripted library that replays prepared
 * results and answers and records the calls. Control goes from Start, which checks the file, opens
 * the port and waits for "OK", through repeated SendPacket calls to Complete, or to Stop after a
 * failure. The script and the download are shared by all rows of a test, so each row has to reset
 * what the row before it left.
 */
#include "FontDownload.h"
#include "LinkFixture.h"
#include "ParameterExchange.h"
#include "TransferRunner.h"

#include <QDir>
#include <QFile>

using ppu::ExchangeStep;
using ppu::FontDownload;
using ppu::FontFault;
using ppu::LibraryKind;
using ppu::TransferRunner;
using ppu::TransferStep;
using ppu::test::Bytes;
namespace FontProtocol = ppu::FontProtocol;

namespace {

// Reads `width` bytes from the highest down, so the first byte ends up lowest: 70 11 01 00 (hex)
// gives 0x00011170 = 70000. The cast keeps bytes from 0x80 up from being sign-extended. The range
// must lie inside `bytes`, and width may be at most 4.
quint32 LittleEndian(const QByteArray& bytes, int at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The acknowledgement a printer sends for a packet: its first 8 bytes, the status and
// the sum of the ten bytes before it (plus `sumError`).
QByteArray AckFor(const QByteArray& packet, int status = 0, int sumError = 0)
{
    // These 8 bytes are the packet's magic and index, which tie the answer to one packet. Status
    // and sum follow low byte first, for 12 bytes in all.
    QByteArray ack = packet.left(8);
    ack.append(static_cast<char>(status & 0xFF));
    ack.append(static_cast<char>(status >> 8));
    const quint16 sum = static_cast<quint16>(ppu::ByteSum16(ack, 10) + sumError);
    ack.append(static_cast<char>(sum & 0xFF));
    ack.append(static_cast<char>(sum >> 8));
    return ack;
}

// Makes repeatable content: 3, 10, 17 and so on, wrapped to a byte. As 7 is odd, 256 neighbouring
// bytes all differ, so a payload shifted by a few bytes does not compare equal.
QByteArray Font(int size)
{
    QByteArray font(size, '\0');
    for (int i = 0; i < size; ++i)
        font[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return font;
}

TEST(FontPacket, CarriesMagicIndexLengthPayloadFillAndTheConstantSumBytes)
{
    const QByteArray font3000 = Font(3000);
    // Rows give the payload and the fill that tops it up to the packet size: the last part of 3000
    // bytes is 3000 - 2048 = 952, leaving 1024 - 952 = 72. The row of 0xFF bytes shows why the
    // length field matters, as the payload cannot be told from the fill by its content.
    const struct {
        quint32 index;
        QByteArray payload;
        int packetSize;
        int fill; // 0xFF bytes after the payload
    } cases[] = {
        {0, Font(2048), 2048, 0},               // a 2048-byte font: the full first packet...
        {1, QByteArray(), 2048, 2048},          // ...and the empty packet that ends it
        {0, QByteArray(), 2048, 2048},          // an empty font's only packet
        {2, font3000.mid(2048), 1024, 72},      // the last of a 3000-byte font in 1024-byte packets
        {70000, Font(5), 1024, 1019},           // an index beyond 16 bits
        {3, QByteArray(9, '\xFF'), 1024, 1015}, // payload that looks like the fill
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QByteArray packet = FontProtocol::Packet(c.index, c.payload, c.packetSize);
        // The 12 extra bytes are 4 of magic, 4 of index, 2 of length and 2 of sum. A packet has
        // this size even when its payload is empty.
        ASSERT_EQ(packet.size(), c.packetSize + 12);
        EXPECT_EQ(packet.left(4), Bytes({0xDD, 0xCC, 0xBB, 0xAA}));
        EXPECT_EQ(LittleEndian(packet, 4, 4), c.index);
        EXPECT_EQ(LittleEndian(packet, 8, 2), static_cast<quint32>(c.payload.size()));
        EXPECT_EQ(packet.mid(10, c.payload.size()), c.payload);
        EXPECT_EQ(packet.mid(10 + c.payload.size(), c.fill), QByteArray(c.fill, '\xFF'));
        // The same two bytes are expected in every row, whatever the index and payload.
        EXPECT_EQ(packet.right(2), Bytes({0xA9, 0x01}));
    }
}

TEST(FontPacket, CountsSizesAndProgressText)
{
    // Apart from the empty font, the total is the whole division plus one: 3000 / 1024 gives 2 + 1
    // = 3, and 2048 / 2048 gives 1 + 1 = 2. Kilobytes are rounded up, so 1025 bytes count as 2.
    const struct {
        qint64 fileSize;
        int packetSize;
        int packetTotal;
        int totalKB;
    } cases[] = {
        {2048, 2048, 2, 2}, // an exact multiple ends with an empty packet
        {0, 2048, 0, 0},    // an empty font counts no packet (and is never started)
        {3000, 1024, 3, 3}, {5000, 2048, 3, 5}, {1, 1024, 1, 1}, {1025, 1024, 2, 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        EXPECT_EQ(FontProtocol::PacketTotal(c.fileSize, c.packetSize), c.packetTotal) << "row " << row;
        EXPECT_EQ(FontProtocol::TotalKB(c.fileSize), c.totalKB) << "row " << row;
    }
    // What the packets carried: never more than the font, whatever the packet size.
    const struct {
        int packetsSent;
        int packetSize;
        qint64 fileSize;
        int sentKB;
    } sent[] = {
        {1, 2048, 5000, 2}, {2, 2048, 5000, 4}, {3, 2048, 5000, 5}, // the last packet is not full
        {2, 2048, 2048, 2},                                         // the closing empty packet
        {1, 2048, 100, 1},  {1, 1024, 1500, 1}, {2, 1024, 1500, 2}, {0, 1024, 1500, 0},
    };
    for (const auto& c : sent)
        EXPECT_EQ(FontProtocol::SentKB(c.packetsSent, c.packetSize, c.fileSize), c.sentKB)
            << c.packetsSent << " packets of " << c.packetSize << " for " << c.fileSize << " bytes";
    // {1} stands for the total and {2} for the amount sent, in whatever order the text has them.
    EXPECT_EQ(FontProtocol::ProgressText(QStringLiteral("Sent {2} KB of {1} KB"), 5, 2),
              QStringLiteral("Sent 2 KB of 5 KB"));
    // Just the first occurrence of each placeholder is filled in.
    EXPECT_EQ(FontProtocol::ProgressText(QStringLiteral("{1}/{1} {2}{2}"), 5, 2),
              QStringLiteral("5/{1} 2{2}"));
}

TEST(FontPacket, AcknowledgementChecksFollowTheirOrder)
{
    using Verdict = FontProtocol::AckVerdict;
    const QByteArray packet = FontProtocol::Packet(7, Font(100), 1024);
    const QByteArray good = AckFor(packet);
    QByteArray wrongEcho = good;
    // Byte 4 is the low byte of the echoed index, so this answer names packet 8 instead of 7. Its
    // sum no longer fits either, yet the verdict is Bad and not BadSum, because the echo is judged
    // first.
    wrongEcho[4] = 8;
    // The order is count and echo first, then, after a read that returned 0, the status and
    // finally the sum. A non-zero read result skips the last two, so the same faulty status is Bad
    // with result 0 and Good with 30.
    const struct {
        QByteArray ack;
        int received;
        int readResult;
        Verdict verdict;
    } cases[] = {
        {good, 12, 0, Verdict::Good},
        {good.left(11), 11, 0, Verdict::Bad},
        {good, 11, 0, Verdict::Bad}, // the count that arrived decides
        {wrongEcho, 12, 0, Verdict::Bad},
        {wrongEcho, 12, 22, Verdict::Bad}, // the echo counts even after a failed read
        {AckFor(packet, 0x0002), 12, 0, Verdict::Bad},
        {AckFor(packet, 0x0100), 12, 0, Verdict::Bad},
        {AckFor(packet, 0, 1), 12, 0, Verdict::BadSum},
        {AckFor(packet, 0x0002), 12, 30, Verdict::Good}, // status and sum only after a good read
        {AckFor(packet, 0, 1), 12, 30, Verdict::Good},
        {AckFor(packet, 0x0003, 1), 12, 0, Verdict::Bad}, // status before sum
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        EXPECT_EQ(FontProtocol::CheckAck(packet, c.ack, c.received, c.readResult), c.verdict)
            << "row " << row;
    }
}

// A font download over a scripted ESC library, as the windows and the command-line tool
// run it.
class FontDownloadTest : public ppu::test::LinkFixture {
protected:
    FontDownloadTest()
    {
        // The list must be on disk before LoadCatalogueLists reads it. With this entry the tests
        // expect 1024-byte packets for LM-58, and 2048-byte ones for LM-80, which has no entry.
        dir.WriteFile(ppu::ModelCatalogue::TypeListFile, "[ParameterSet]\nFontPacket1024B=xlm-58,\n");
        catalogue.LoadCatalogueLists();
        link.ActivePrinter.LibraryModel = QStringLiteral("LM-58"); // listed, in other letters
        link.ActivePrinter.PortString = QStringLiteral("NET,127.0.0.1:9100");
    }

    QString WriteFont(const QByteArray& font) { return dir.WriteFile(QStringLiteral("font.bin"), font); }

    // The printer's side: "OK", then a good acknowledgement for each packet.
    void AnswerAll(const QByteArray& font, int packetSize)
    {
        // Answers are queued in the order the download reads them, so this one has to come before
        // the acknowledgements.
        esc.Answer("OK");
        // PacketTotal gives 0 for an empty font, but one acknowledgement is still queued. For 2048
        // bytes in 2048-byte packets it gives 2, and mid() past the end supplies the second one's
        // empty payload.
        const int packets = qMax(1, FontProtocol::PacketTotal(font.size(), packetSize));
        for (int i = 0; i < packets; ++i)
            esc.Answer(AckFor(FontProtocol::Packet(i, font.mid(i * packetSize, packetSize), packetSize)));
    }

    // Being a member, it is built before the constructor body sets the model and port, so it
    // cannot rely on their values at construction. Tests may change the model up to the call of
    // Start.
    FontDownload download{link};
};

TEST_F(FontDownloadTest, SendsEveryPacketAfterItsStartAndPacesByTheAcknowledgementWaits)
{
    // The first row ends with a partly filled packet of 952 bytes, the second with an empty one,
    // and the two models lead to different packet sizes.
    const struct {
        int fileSize;
        const char* model;
        int packetSize;
        int packets;
    } cases[] = {
        {3000, "LM-58", 1024, 3},
        {2048, "LM-80", 2048, 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        esc.Clear();
        pause.waits.clear();
        link.ActivePrinter.LibraryModel = QLatin1String(c.model);
        const QByteArray font = Font(c.fileSize);
        AnswerAll(font, c.packetSize);
        QList<int> written;
        // Set anew in each row, because the callback holds a reference to that row's own list.
        download.PacketWritten = [&](int sent, int waitMs) { written << sent << waitMs; };

        const FontDownload::StartResult start = download.Start(WriteFont(font));
        ASSERT_TRUE(start.Ok());
        EXPECT_EQ(download.PacketSize(), c.packetSize);
        TransferRunner runner;
        // The runner repeats SendPacket until a step ends the transfer. `pause` records the waits,
        // so the 14 seconds are checked by their value.
        ASSERT_EQ(runner.RunToEnd([&] { return download.SendPacket(); }, FontProtocol::TickMs, pause),
                  TransferRunner::End::Finished);
        download.Complete(true);

        const QList<QByteArray> writes = esc.Writes();
        // One write for the start command and one for each packet.
        ASSERT_EQ(writes.size(), 1 + c.packets);
        EXPECT_EQ(writes[0], Bytes({0x12, 0x46}));
        for (int i = 0; i < c.packets; ++i)
            EXPECT_EQ(writes[1 + i],
                      FontProtocol::Packet(i, font.mid(i * c.packetSize, c.packetSize), c.packetSize))
                << "packet " << i;
        // The start answer after 100 ms; 14 s for the flash after the first packet, 30 ms
        // after each other; no further pause between packets.
        QList<int> expectedWaits{100, 14000};
        QList<int> expectedWritten{1, 14000};
        for (int i = 1; i < c.packets; ++i) {
            expectedWaits << 30;
            expectedWritten << i + 1 << 30;
        }
        EXPECT_EQ(pause.waits, expectedWaits);
        EXPECT_EQ(written, expectedWritten);
        EXPECT_EQ(esc.calls[0].function, QStringLiteral("PrtPrinterCreatorW"));
        EXPECT_EQ(esc.calls[0].text, QLatin1String(c.model));
        // The test print has to come before the port is closed, and nothing may follow the close.
        EXPECT_EQ(esc.Functions().mid(esc.calls.size() - 2),
                  (QStringList{QStringLiteral("PrtPrintTextSA"), QStringLiteral("PrtPortClose")}));
        EXPECT_EQ(esc.calls[esc.calls.size() - 2].text, QStringLiteral("Print test text."));
    }
}

TEST_F(FontDownloadTest, AStartThatFailsSendsNoPacketAndLeavesThePortClosed)
{
    const QString font = WriteFont(Font(100));
    const QString empty = dir.WriteFile(QStringLiteral("empty.bin"), QByteArray());
    enum Script { None, CreateFails, OpenFails, WriteFails, WrongAnswer, ShortAnswer };
    // The function lists show how far each start got. File faults are found before the library is
    // called at all. Once the port was opened, every later failure ends with a close, while a
    // failed open has nothing to close. The single byte "O" leads to a second read for the rest,
    // whereas "NO" is complete and wrong after one.
    const struct {
        Script script;
        QString path;
        FontFault fault;
        ExchangeStep step;
        QStringList functions;
    } cases[] = {
        {None, dir.FilesDir() + QStringLiteral("absent.bin"), FontFault::FileMissing, ExchangeStep::None, {}},
        // a folder exists but reads as no file
        {None, dir.FilesDir(), FontFault::FileUnreadable, ExchangeStep::None, {}},
        // the printer's font would be replaced by nothing
        {None, empty, FontFault::FileEmpty, ExchangeStep::None, {}},
        {CreateFails, font, FontFault::Printer, ExchangeStep::OpenPort, {"PrtPrinterCreatorW"}},
        {OpenFails, font, FontFault::Printer, ExchangeStep::OpenPort, {"PrtPrinterCreatorW", "PrtPortOpenW"}},
        {WriteFails,
         font,
         FontFault::Printer,
         ExchangeStep::Write,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtPortClose"}},
        {WrongAnswer,
         font,
         FontFault::Printer,
         ExchangeStep::BadAnswer,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtReadData", "PrtPortClose"}},
        {ShortAnswer,
         font,
         FontFault::Printer,
         ExchangeStep::BadAnswer,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtReadData", "PrtReadData",
          "PrtPortClose"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        // Recorded calls, scripted results and queued answers are all emptied, so that nothing
        // prepared for one row is used by the next.
        esc.Clear();
        esc.results.clear();
        esc.answers.clear();
        if (c.script == CreateFails)
            esc.Script(QStringLiteral("PrtPrinterCreatorW"), {7});
        if (c.script == OpenFails)
            esc.Script(QStringLiteral("PrtPortOpenW"), {12});
        if (c.script == WriteFails)
            esc.Script(QStringLiteral("PrtWriteData"), {22});
        if (c.script == WrongAnswer)
            esc.Answer("NO");
        if (c.script == ShortAnswer)
            esc.Answer("O");

        const FontDownload::StartResult start = download.Start(c.path);
        EXPECT_EQ(start.fault, c.fault);
        EXPECT_EQ(start.outcome.step, c.step);
        EXPECT_EQ(esc.Functions(), c.functions);
        // The failed creation keeps its own step and code in `created`, while `outcome` reports
        // that the port could not be opened for want of a handle.
        if (c.script == CreateFails) {
            EXPECT_EQ(start.created.step, ExchangeStep::CreatePrinter);
            EXPECT_EQ(start.created.code, 7);
            EXPECT_EQ(start.outcome.code, ppu::NoPrinterHandle);
        }
        if (c.fault == FontFault::FileUnreadable) {
            EXPECT_FALSE(start.fileError.isEmpty());
        }
    }
}

TEST_F(FontDownloadTest, APacketStepFailsOnABadAcknowledgementAndKeepsThePortOpen)
{
    // 5000 bytes need three packets, so a good first acknowledgement leaves the state at Going and
    // not at its end.
    const QByteArray font = Font(5000);
    const QByteArray first = FontProtocol::Packet(0, font.left(2048), 2048);
    QByteArray wrongEcho = AckFor(first);
    wrongEcho[0] = 0;
    // `reads` tells a retry from a refusal: an answer one byte short is read for up to five tries,
    // a complete but wrong one is refused after one, and a failed write is not followed by a read.
    const struct {
        QByteArray ack;
        int readResult;
        int writeResult;
        TransferStep::State state;
        ExchangeStep step;
        int reads;
    } cases[] = {
        {AckFor(first), 0, 0, TransferStep::State::Going, ExchangeStep::None, 1},
        {AckFor(first), 0, 21, TransferStep::State::Failed, ExchangeStep::Write, 0},
        {AckFor(first).left(11), 0, 0, TransferStep::State::Failed, ExchangeStep::BadAnswer, 5}, // five tries
        {wrongEcho, 0, 0, TransferStep::State::Failed, ExchangeStep::BadAnswer, 1},
        {AckFor(first, 2), 0, 0, TransferStep::State::Failed, ExchangeStep::BadAnswer, 1},
        {AckFor(first, 0, 1), 0, 0, TransferStep::State::Failed, ExchangeStep::BadChecksum, 1},
        {AckFor(first, 2), 30, 0, TransferStep::State::Going, ExchangeStep::None,
         1}, // a failed read is not checked
    };
    // This model gets 2048-byte packets, the size `first` was built with; otherwise the echo and
    // the counts would belong to another transfer.
    link.ActivePrinter.LibraryModel = QStringLiteral("LM-80");
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        // A row whose write fails never reads its acknowledgement, which would otherwise be taken
        // as the answer to the next start.
        esc.results.clear();
        esc.answers.clear();
        esc.Answer("OK");
        ASSERT_TRUE(download.Start(WriteFont(font)).Ok());
        // The start's own calls are dropped here, so the counts below cover the single packet
        // step.
        esc.Clear();
        esc.Answer(c.ack);
        if (c.writeResult != 0)
            esc.Script(QStringLiteral("PrtWriteData"), {c.writeResult});
        if (c.readResult != 0)
            esc.Script(QStringLiteral("PrtReadData"), {c.readResult});

        const TransferStep step = download.SendPacket();
        EXPECT_EQ(step.state, c.state);
        EXPECT_EQ(download.LastFault(), c.step == ExchangeStep::None ? FontFault::None : FontFault::Printer);
        EXPECT_EQ(download.LastOutcome().step, c.step);
        EXPECT_EQ(esc.Count(QStringLiteral("PrtPortClose")), 0);
        EXPECT_EQ(esc.Count(QStringLiteral("PrtReadData")), c.reads);
        // A step that goes on has already waited for its acknowledgement and says so, which lets
        // the runner skip its own pause.
        EXPECT_EQ(step.paced, c.state == TransferStep::State::Going);
        // SendPacket leaves the port open even when it fails, so the row ends its download here
        // before the next Start.
        download.Stop();
    }
}

TEST_F(FontDownloadTest, AFontThatShrinksWhileItIsSentStopsWithTheFileNamed)
{
    const QByteArray font = Font(5000);
    const QString path = WriteFont(font);
    // Acknowledgements are queued for the whole font, so the failure below cannot come from a
    // missing answer.
    AnswerAll(font, 2048);
    ASSERT_TRUE(download.Start(path).Ok());
    ASSERT_EQ(download.SendPacket().state, TransferStep::State::Going);
    // The second packet starts at byte 2048, now past the end. Sent as an empty payload, it would
    // look like the regular closing packet of a 2048-byte font.
    QFile(path).resize(1000);
    const int writes = static_cast<int>(esc.Writes().size());
    EXPECT_EQ(download.SendPacket().state, TransferStep::State::Failed);
    EXPECT_EQ(download.LastFault(), FontFault::FileUnreadable);
    EXPECT_FALSE(download.FileError().isEmpty());
    EXPECT_EQ(esc.Writes().size(), writes) << "nothing of the shorter file is sent";
}

} // namespace
