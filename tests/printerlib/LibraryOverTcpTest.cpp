// The printer link with our own libraries against a stand-in printer on loopback TCP.
#include "AnsiCodePage.h"
#include "LinkFixture.h"
#include "LoopbackPeer.h"
#include "ParameterExchange.h"
#include "PortPrinterLibrary.h"
#include "PrinterResult.h"
#include "TsplFiles.h"

#include <QImage>

#include <chrono>
#include <thread>

using ppu::LibraryKind;
using ppu::PortPrinterLibrary;
using ppu::test::LoopbackPeer;
using ppu::test::NameOf;

namespace {

// Shortened limits, so a test that waits for a peer that stays silent ends within about a second.
// Fields not set here keep the defaults of TransportTimings; RealTsplFiles builds on the same
// values and changes one more.
ppu::TransportTimings Quick()
{
    ppu::TransportTimings t;
    t.connectTimeoutMs = 1000;
    t.firstByteTimeoutMs = 300;
    t.writeStallMs = 1000;
    return t;
}

// Joins real libraries to the fixture's catalogue and pause log, so the waits the link asks for
// return at once while the sockets work in real time. The three libraries are declared before the
// link because its initialiser takes them; members are built in declaration order. The scripted
// libraries and link of the base class still exist beside these.
class RealLink : public ppu::test::LinkFixture {
protected:
    PortPrinterLibrary realTspl{LibraryKind::Tspl, Quick()};
    PortPrinterLibrary realCpcl{LibraryKind::Cpcl, Quick()};
    PortPrinterLibrary realEsc{LibraryKind::Esc, Quick()};
    ppu::PrinterLink real{realTspl, realCpcl, realEsc, catalogue, pause};
    LoopbackPeer peer;
};

// A printer that keeps its parameter block (in the peer's kept bytes): the write
// command and 256 bytes store it, the read command sends it back.
void ParameterPrinter(LoopbackPeer::Connection& c)
{
    // Two bytes are enough to tell the command families apart: the binary commands are complete
    // after two, the text commands begin with "ZZ" and are six bytes long, so four more are read.
    QByteArray command;
    if (!c.ReadExactly(command, 2))
        return;
    if (command == "ZZ") {
        QByteArray rest;
        c.ReadExactly(rest, 4);
        command += rest;
    }
    // The block is read straight into the kept bytes, which outlive this connection; the read
    // command on the next connection sends them back.
    if (command == "\x12\x63" || command == "ZZZCW ")
        c.ReadExactly(c.Kept(), 256);
    else if (command == "\x12\x62" || command == "ZZZCR\n")
        c.SendAll(c.Kept());
}

TEST_F(RealLink, AParameterBlockRoundTripsWithAValidChecksum)
{
    const struct {
        const char* printer;
        LibraryKind library;
    } cases[] = {
        {"Plover P58", LibraryKind::Esc}, {"Egret E4", LibraryKind::Tspl}, {"Crane C3", LibraryKind::Cpcl}};
    for (const auto& c : cases) {
        real.ActivatePrinter(c.printer, peer.PortString());
        ASSERT_EQ(real.DispatchedLibrary(), c.library);
        // Two connections, because the write and the read each open and close the port themselves.
        peer.Serve(ParameterPrinter, 2);

        QByteArray block(256, '\0');
        // The marker byte. A block that begins with another value is refused on reading, whatever
        // its checksum.
        block[0] = 0x78;
        // Fills bytes 1 to 253 with 254 down to 2. Bytes 254 and 255 stay zero here, as the writer
        // puts the checksum there.
        for (int i = 1; i < 254; ++i)
            block[i] = static_cast<char>(255 - i);
        ASSERT_TRUE(ppu::WriteParameterBlock(real, c.library, block).Ok()) << NameOf(c.library);
        const ppu::BlockExchangeResult read = ppu::ReadParameterBlock(real, c.library);
        EXPECT_TRUE(read.Ok()) << NameOf(c.library) << " "
                               << ppu::OutcomeKey(read.outcome.step).toStdString();
        const QByteArray readBack = read.block;
        const QByteArray stored = peer.Kept();
        ASSERT_EQ(readBack.size(), 256);

        EXPECT_EQ(readBack.left(254), block.left(254));
        // The sum is 120 for the marker plus 32384 for the rest, 32504 or 0x7EF8, so byte 254 must
        // be 0xF8 and byte 255 0x7E: low byte first.
        const quint16 sum = ppu::ByteSum16(block, 254);
        EXPECT_EQ(static_cast<unsigned char>(readBack[254]), sum & 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(readBack[255]), sum >> 8);
        // The printer holds the same 256 bytes that came back, so the checksum was already in the
        // block when it was sent and was not filled in while reading.
        EXPECT_EQ(stored, readBack);
    }
}

TEST_F(RealLink, AParameterBlockFromAnUnreachablePrinterFailsWithTheOpenError)
{
    // Nothing listens on this loopback port, so the connection attempt is refused at once instead
    // of running into the connect timeout.
    real.ActivatePrinter("Plover P58", QStringLiteral("NET,127.0.0.1:%1").arg(LoopbackPeer::UnusedPort()));
    const ppu::BlockExchangeResult read = ppu::ReadParameterBlock(real, LibraryKind::Esc);
    EXPECT_EQ(read.outcome.step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(read.outcome.code, ppu::PrinterResult::ConnectionRefused);
    EXPECT_EQ(real.ActivePrinter.LastResult, ppu::PrinterResult::ConnectionRefused);
    // The write has to stop at the same step as the read: with no open port, neither its command
    // nor the block can go out.
    const ppu::BlockExchangeResult written =
        ppu::WriteParameterBlock(real, LibraryKind::Esc, QByteArray(256, 'x'));
    EXPECT_EQ(written.outcome.step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(written.outcome.code, ppu::PrinterResult::ConnectionRefused);
    const QString details = real.LastErrorDescription(LibraryKind::Esc);
    EXPECT_TRUE(details.endsWith("refused the connection")) << details.toStdString();
}

TEST_F(RealLink, EscFunctionsSendTheirCommands)
{
    ppu::test::TempProgramDir pictures;
    // 16 by 8 dots give 128 bits, or 16 bytes of picture data. One black pixel in the corner shows
    // in the result as a single set bit.
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.setPixel(0, 0, qRgb(0, 0, 0));
    const QString logoPath = pictures.FilesDir() + "logo.png";
    ASSERT_TRUE(logo.save(logoPath));

    // The bytes are kept only once the connection ends, so the port must be closed before the test
    // looks at them.
    peer.Serve([](LoopbackPeer::Connection& c) { c.Kept() = c.ReadUntilClosed(3000); });
    real.ActivatePrinter("Plover P58", peer.PortString());
    ASSERT_EQ(real.OpenPort(LibraryKind::Esc, real.ActivePrinter.PortString), 0);
    EXPECT_EQ(real.PrintTextSA(QStringLiteral("Print test text.")), 0);
    EXPECT_EQ(real.SetAlign(1), 0);
    EXPECT_EQ(real.DefineNVImage({logoPath}), 0);
    // One unreadable file refuses the whole list: the good picture in front of it is not sent
    // either, as the comparison at the end shows. The description must name the file at fault.
    EXPECT_EQ(real.DefineNVImage({logoPath, pictures.FilesDir() + "missing.png"}),
              ppu::PrinterResult::PictureUnreadable);
    EXPECT_NE(real.LastErrorDescription(LibraryKind::Esc).indexOf("missing.png"), -1);
    EXPECT_EQ(real.PrintNVImage(1), 0);
    EXPECT_EQ(real.SetAlign(7), ppu::PrinterResult::BadArgument);
    real.ClosePort(LibraryKind::Esc);
    const QByteArray received = peer.Kept();

    QByteArray expected = ppu::AnsiCodePage::Encode(QStringLiteral("Print test text.")) + "\n";
    expected += QByteArray("\x1B\x61\x01", 3);
    // The length is given because the data contains zero bytes; without it the array would end at
    // the first one.
    QByteArray image("\x1C\x71\x01\x02\x00\x01\x00", 7);
    QByteArray dots(16, '\0');
    // The black pixel at 0,0 is the top bit of the first byte; the other 127 dots are white and
    // stay zero.
    dots[0] = static_cast<char>(0x80);
    expected += image + dots;
    expected += QByteArray("\x1C\x70\x01\x00", 4);
    EXPECT_EQ(received, expected) << "refused pictures and alignments send nothing";
}

// A TSPL printer answering the template manager: the file list answer in the pieces the
// test gives (separated by '|', a short pause between them, as a slow port delivers
// them), then the space answer: flash 4 MiB total with 1 MiB free, DRAM 512 KiB and 2 KiB.
void FileListPrinter(LoopbackPeer::Connection& c)
{
    // The lengths are those of the exact queries, 12 and 14 bytes with their line ends. On
    // anything else the handler returns without an answer, so a wrong query fails the test.
    QByteArray query;
    if (!c.ReadExactly(query, 12) || query != "ZZZFILES F\r\n")
        return;
    for (const QByteArray& piece : c.Given().split('|')) {
        c.SendAll(piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!c.ReadExactly(query, 14) || query != "ZZZFILESSIZE\r\n")
        return;
    // Four 32-bit numbers, low byte first: flash free 0x00100000, flash total 0x00400000, DRAM
    // free 0x800, DRAM total 0x80000. Free comes before total in each pair.
    c.SendAll(ppu::test::Bytes({0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x40, 0x00, //
                                0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00}));
    c.ReadUntilClosed(3000);
}

// Only the TSPL library is real here; the link gets the fixture's scripted ones for CPCL and ESC.
class RealTsplFiles : public ppu::test::LinkFixture {
protected:
    static ppu::TransportTimings PatientQuietGap()
    {
        ppu::TransportTimings t = Quick();
        t.quietGapMs = 300; // far above the peer's pause between pieces, on a busy machine too
        return t;
    }
    PortPrinterLibrary realTspl{LibraryKind::Tspl, PatientQuietGap()};
    ppu::PrinterLink real{realTspl, cpcl, esc, catalogue, pause};
    LoopbackPeer peer;
};

TEST_F(RealTsplFiles, WhatFollowsTheCarriageReturnNeverStartsTheSpaceAnswer)
{
    // Eight zeros are half the length of a space answer. If they were left in the stream, they
    // would be taken as its first half and flash would show 0 KB. The rows put them in the same
    // piece as the carriage return, in later pieces, in a long run of 3000, and leave them out;
    // one row also splits a name between two pieces.
    const QByteArray zeros(8, '\0');
    const struct {
        QByteArray answer;
        QStringList names;
    } cases[] = {
        {"A.BAS,B.BAS,LOGO.PCX\r" + zeros, {"A.BAS", "B.BAS", "LOGO.PCX"}},
        {"A.BAS,B.BAS,LOGO.PCX\r|" + zeros + "|" + zeros, {"A.BAS", "B.BAS", "LOGO.PCX"}},
        {"A.BAS,B.B|AS\r" + QByteArray(3000, '\0'), {"A.BAS", "B.BAS"}},
        {"\r" + zeros, {}},
        {"\r", {}},
    };
    for (const auto& c : cases) {
        // The answers hold carriage returns and zero bytes, so the trace shows their first 24
        // bytes percent-encoded.
        SCOPED_TRACE(c.answer.left(24).toPercentEncoding().toStdString());
        peer.Serve(FileListPrinter, 1, c.answer);
        real.ActivatePrinter("Egret E4", peer.PortString());
        const ppu::TemplateListing listing = ppu::ReadTemplates(real, ppu::TsplMemory::Flash);
        // Closing ends the handler's last read, which lets the peer serve the next row.
        real.ClosePort(LibraryKind::Tspl);
        EXPECT_TRUE(listing.opened.Ok());
        EXPECT_EQ(listing.names, c.names);
        ASSERT_TRUE(listing.space.has_value()) << listing.spaceReceived << " bytes of the space answer";
        EXPECT_EQ(ppu::SpaceText("{0} KB, {1} KB free", *listing.space), "4096 KB, 1024 KB free");
        // The same 16 bytes carry both memories, so the DRAM figures are parsed from the answer
        // already received, without another query.
        const auto dram = ppu::ParseSpaceAnswer(listing.spaceAnswer, ppu::TsplMemory::Dram);
        ASSERT_TRUE(dram.has_value());
        EXPECT_EQ(ppu::SpaceText("{0} KB, {1} KB free", *dram), "512 KB, 2 KB free");
    }
}

// Calls the TSPL library directly, without the link. The port is opened first, so the refusals
// come from the functions themselves and not from a closed port.
TEST_F(RealLink, EscOnlyFunctionsAreRefusedByTheOtherLibraries)
{
    peer.Serve([](LoopbackPeer::Connection& c) { c.ReadUntilClosed(3000); });
    ppu::PrinterHandle handle = nullptr;
    ASSERT_EQ(realTspl.PrtPrinterCreatorW(&handle, "LM-T4"), 0);
    ASSERT_EQ(realTspl.PrtPortOpenW(handle, peer.PortString()), 0);
    EXPECT_EQ(realTspl.PrtSetAlign(handle, 1), ppu::PrinterResult::NotSupported);
    EXPECT_EQ(realTspl.PrtPrintTextSA(handle, "x"), ppu::PrinterResult::NotSupported);
    EXPECT_EQ(realTspl.PrtPortClose(handle), 0);
}

} // namespace
