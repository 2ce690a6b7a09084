// The engine against the byte sequences the utility sends, language by language.
#include "EngineFixture.h"
#include "StateJson.h"
#include "TsplInterpreter.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::Engine;
using vprinter::test::Hex;
using vprinter::test::SealedBlock;

namespace {

// A file list answer: the names, a CR and the padding zeros.
QByteArray FileList(const char* names)
{
    // Adding to a QByteArray joins the parts. With no names the answer is still a carriage return
    // and the zeros.
    return names + QByteArray("\r") + QByteArray(VirtualPrinter::FileListPadding, '\0');
}

// read is a complete command, while write is only the beginning of one: the 256 bytes of the block
// follow it directly.
struct BlockCase {
    const char* family;
    Language language;
    QByteArray read;
    QByteArray write;
};

// Egret appears twice because a TSPL printer takes both its own text commands and the two-byte
// ones. The blank at the end of "ZZZCW " belongs to the command, and no line end follows the
// block.
const BlockCase blockCases[] = {
    {"Plover", Language::Esc, Hex("1262"), Hex("1263")}, {"Crane", Language::Cpcl, Hex("1262"), Hex("1263")},
    {"Egret", Language::Tspl, "ZZZCR\n", "ZZZCW "},      {"Egret", Language::Tspl, Hex("1262"), Hex("1263")},
    {"Kite", Language::Zpl, Hex("1262"), Hex("1263")},
};

TEST(ParameterBlock, ReadAnswersTheBlockAndWriteStoresOnlyAnIntactOne)
{
    for (const BlockCase& c : blockCases) {
        SCOPED_TRACE(std::string(c.family) + " " + LanguageName(c.language).toStdString() + " " +
                     c.read.toHex().toStdString());
        Engine engine(c.family, c.language);
        // Kept as a value of its own, so the later writes cannot change what the first answer is
        // compared with.
        const QByteArray factory = engine.State().block;
        EXPECT_EQ(engine.Send(c.read), factory);

        const QByteArray edited = SealedBlock(0x11);
        EXPECT_TRUE(engine.Send(c.write + edited).isEmpty()); // a write is not answered
        EXPECT_EQ(engine.Send(c.read), edited);

        QByteArray badSum = SealedBlock(0x22);
        // The checksum lies in bytes 254 and 255, low byte first. One more in the low byte makes
        // it wrong while the content stays intact.
        badSum[254] = static_cast<char>(badSum[254] + 1);
        QByteArray badMarker = SealedBlock(0x33);
        // The right marker is 0x78. The block is sealed after the change, so its checksum is right
        // and only the marker can be the reason for rejecting it.
        badMarker[0] = 0x79;
        Block::Seal(badMarker);
        engine.Send(c.write + badSum);
        engine.Send(c.write + badMarker);
        // Neither bad block replaced the good one, and each was counted as rejected, not as
        // written.
        EXPECT_EQ(engine.State().block, edited);
        EXPECT_EQ(engine.State().counters.blockWrites, 1);
        EXPECT_EQ(engine.State().counters.blockWritesRejected, 2);
        // Nothing of the rejected blocks was taken for a command.
        EXPECT_TRUE(engine.State().jobs.isEmpty());
        // The 256 bytes of a rejected block are still consumed as its content. Were they handed
        // back to the parser, they would turn up here or as a print job.
        EXPECT_EQ(engine.State().raw.Total(), 0);
    }
}

TEST(ParameterBlock, ABlockArrivingInPiecesIsStoredWhenComplete)
{
    Engine engine("Egret");
    const QByteArray edited = SealedBlock(0x44);
    const QByteArray stream = QByteArray("ZZZCW ") + edited + "ZZZCR\n";
    QByteArray answer;
    // 6 + 256 + 6 = 268 calls with one byte each, so the engine has to keep its place in the
    // command between calls.
    for (char byte : stream)
        answer += engine.Send(QByteArray(1, byte));
    EXPECT_EQ(engine.State().block, edited);
    // The write adds nothing to the answer. The only bytes are those for the read, which was
    // recognised directly behind the block.
    EXPECT_EQ(answer, edited);
}

TEST(ParameterBlock, BlockFaultsSpoilTheAnswerAsAsked)
{
    // A cut block keeps its marker, because the bytes are taken off at the end; it fails for its
    // length.
    const struct {
        const char* fault;
        int size;
        bool valid;
        unsigned char marker;
    } cases[] = {
        {"bad-checksum", 256, false, 0x78},
        {"bad-marker", 256, false, 0x79},
        {"short-block=100", 100, false, 0x78},
    };
    for (const auto& c : cases) {
        FaultSet faults;
        QString error;
        // Add reports whether it understood the text. Without this check a misspelt fault would
        // leave a healthy printer to be tested.
        ASSERT_TRUE(faults.Add(QString::fromLatin1(c.fault), error));
        Engine engine("Plover", Language::Esc, faults);
        const QByteArray answer = engine.Send(Hex("1262"));
        EXPECT_EQ(answer.size(), c.size) << c.fault;
        EXPECT_EQ(Block::IsValid(answer), c.valid) << c.fault;
        EXPECT_EQ(static_cast<unsigned char>(answer[0]), c.marker) << c.fault;
    }
    // With a wrong marker the checksum is right, so that the marker is what a reader rejects.
    FaultSet marker;
    QString error;
    marker.Add(QStringLiteral("bad-marker"), error);
    Engine engine("Plover", Language::Esc, marker);
    const QByteArray answer = engine.Send(Hex("1262"));
    // Puts the two checksum bytes together, low byte first: 34 12 becomes 0x1234. The casts keep a
    // byte from 80 up from spreading its sign over the result.
    EXPECT_EQ(static_cast<quint16>(static_cast<unsigned char>(answer[254]) |
                                   (static_cast<unsigned char>(answer[255]) << 8)),
              Block::Checksum(answer));
}

TEST(MainWindowCommands, ConfigurationPageIsPrintedForEachLanguagesCommand)
{
    // Kite is listed twice, as a ZPL printer takes the binary command as well as its own "~WC".
    const struct {
        const char* family;
        Language language;
        QByteArray command;
    } cases[] = {
        {"Egret", Language::Tspl, "SELFTEST\r\n"},
        {"Plover", Language::Esc, Hex("1d284102000002")},
        {"Crane", Language::Cpcl, Hex("1d284102000002")},
        {"Kite", Language::Zpl, Hex("1d284102000002")},
        {"Kite", Language::Zpl, "~WC"},
    };
    for (const auto& c : cases) {
        Engine engine(c.family, c.language);
        EXPECT_TRUE(engine.Send(c.command).isEmpty());
        ASSERT_EQ(engine.State().jobs.size(), 1) << c.family;
        const PrintJob& page = engine.State().jobs.first();
        EXPECT_EQ(page.kind, PrintJob::Kind::ConfigPage);
        EXPECT_TRUE(page.Lines().contains("Model: " + engine.State().printerName)) << c.family;
        // The page is the first thing this engine prints, so its height is the whole printed
        // length.
        EXPECT_EQ(engine.State().printedDotLines, page.heightDots);
        // Nothing left over means that the whole command was recognised, down to its last byte.
        EXPECT_EQ(engine.State().raw.Total(), 0);
    }
}

TEST(MainWindowCommands, PrintedLengthGrowsInDotLinesWithEverythingPrinted)
{
    Engine receipt("Plover");
    const QByteArray query = Hex("1d6732001400");
    // A new printer has printed nothing, and it says so with four zero bytes instead of staying
    // silent.
    EXPECT_EQ(receipt.Send(query).toHex(), "00000000");
    receipt.Send("Hello\n");
    EXPECT_EQ(receipt.Send(query).toHex(), "1e000000"); // one 30-dot line
    // The counter is set directly to get a number of more than one byte: 24,007 is 0x5DC7, sent as
    // c7 5d 00 00.
    receipt.State().printedDotLines = 8000 * 3 + 7;
    EXPECT_EQ(receipt.Send(query).toHex(), "c75d0000");

    Engine label("Egret");
    // Both copies count: 2 x 200 = 400 = 0x190, sent as 90 01 00 00. The binary query is taken
    // between TSPL lines too.
    label.Send("CLS\r\nSIZE 40 mm,25 mm\r\nPRINT 2\r\n");
    EXPECT_EQ(label.Send(query).toHex(), "90010000"); // 25 mm = 200 dots, twice
    EXPECT_EQ(label.State().counters.lengthQueries, 1);
}

// After the request every byte counts as firmware. The two bytes of the block command are
// therefore added to firmwareBytes and get no answer, although the same command is answered in
// normal mode.
TEST(MainWindowCommands, FirmwareRequestSwitchesToUpdateModeWhichAnswersNothing)
{
    Engine engine("Plover");
    engine.Send(Hex("1d7555aa"));
    EXPECT_TRUE(engine.State().firmwareUpdateMode);
    EXPECT_TRUE(engine.Send(Hex("1262")).isEmpty());
    EXPECT_EQ(engine.State().firmwareBytes, 2);
    EXPECT_EQ(StateToJson(*engine.printer).value("mode").toString(), "firmware-update");
}

TEST(Texts, EachLanguagesTestTextIsPrintedWhereItsCommandsPutIt)
{
    // On a receipt a line is 30 dots high and its text starts 6 dots down, so two lines stand at 6
    // and 36. On a label the position comes from the command itself. The row with "say "hi"" has
    // quotation marks inside the text; the text must run to the last one, not to the next.
    const struct {
        const char* family;
        Language language;
        QByteArray bytes;
        PrintJob::Kind kind;
        QStringList lines;
        QList<QPoint> positions;
    } cases[] = {
        {"Plover", Language::Esc, "AB\r\nCD\n", PrintJob::Kind::Receipt, {"AB", "CD"}, {{0, 6}, {0, 36}}},
        {"Crane", Language::Cpcl, "Hello\r\n", PrintJob::Kind::Receipt, {"Hello"}, {{0, 6}}},
        {"Kite",
         Language::Zpl,
         "^XA\r\n^FO0,0^AE^FDHello^FS\r\n^XZ\r\n",
         PrintJob::Kind::Label,
         {"Hello"},
         {{0, 0}}},
        {"Egret",
         Language::Tspl,
         "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"3\",0,1,1,\"AB\"\r\nTEXT 10,64,\"3\",0,1,1,\"CD\"\r\nPRINT "
         "1\r\n",
         PrintJob::Kind::Label,
         {"AB", "CD"},
         {{10, 10}, {10, 64}}},
        {"Egret",
         Language::Tspl,
         "CLS\r\nTEXT 10,10,\"3\",0,1,1,\"say \"hi\"\"\r\nPRINT 1\r\n",
         PrintJob::Kind::Label,
         {"say \"hi\""},
         {{10, 10}}},
        {"Crane",
         Language::Cpcl,
         "! 0 200 200 240 1\r\nTEXT 4 0 30 40 Label\r\nPRINT\r\n",
         PrintJob::Kind::Label,
         {"Label"},
         {{30, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        Engine engine(c.family, c.language);
        engine.Send(c.bytes);
        engine.Reconnect(); // a receipt ends with the connection
        // Labels were finished by their own print command, so the reconnect must not add a second
        // job to them.
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const PrintJob& job = engine.State().jobs.first();
        EXPECT_EQ(job.kind, c.kind);
        EXPECT_EQ(job.Lines(), c.lines);
        // Bounded by both lists, so a missing text is reported by the comparison of lines and not
        // by an index out of range.
        for (int i = 0; i < c.positions.size() && i < job.texts.size(); ++i)
            EXPECT_EQ(QPoint(job.texts[i].x, job.texts[i].y), c.positions[i]);
        EXPECT_EQ(engine.State().raw.Total(), 0);
    }
}

TEST(Jobs, PaperFedWithNothingOnItAndAnEmptyFormatAreNoJobs)
{
    // In the first row the cut has already ended the receipt. The line feed and carriage return
    // behind it open no second one that the end of the connection would turn into a job.
    const struct {
        const char* what;
        const char* family;
        QByteArray bytes;
        int jobs; // after the connection ends
    } cases[] = {
        {"a line feed and carriage return after the cut", "Plover", "receipt\n" + Hex("1d5600") + Hex("0a0d"),
         1},
        {"paper fed with nothing on it", "Plover", Hex("1b6405") + Hex("1d5600"), 0},
        {"an empty ZPL format", "Kite", "^XA^XZ", 0},
        {"an empty ZPL format beside a label", "Kite", "^XA^XZ^XA^FO10,10^A0N,30,30^FDX^FS^XZ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(c.family);
        engine.Send(c.bytes);
        // Ends any receipt still open. Without it a wrongly opened one would go unnoticed, since
        // it is not yet in the list of jobs.
        engine.Reconnect();
        EXPECT_EQ(engine.State().jobs.size(), c.jobs);
    }
}

TEST(Jobs, CashDrawerKicksAreCountedAndPrintNothing)
{
    Engine engine("Plover");
    // ESC p on both pins, DLE DC4 1 (a pulse), DLE DC4 2 (power-off, no kick).
    engine.Send(Hex("1b70003278") + Hex("1b70013278") + Hex("1014010001") + Hex("1014020104") + "paid\n");
    engine.Reconnect();
    // Two ESC p and one pulse make three of the four commands.
    EXPECT_EQ(engine.State().counters.drawerKicks, 3);
    ASSERT_EQ(engine.State().jobs.size(), 1);
    EXPECT_EQ(engine.State().jobs.first().Lines(), QStringList{QStringLiteral("paid")});
    // The power-off is not counted as a kick, but it was recognised: its bytes are not among the
    // unclaimed ones.
    EXPECT_EQ(engine.State().raw.Total(), 0);
}

TEST(Texts, LabelTakesItsSizeFromSizeAndTheFontCellFromTheFontName)
{
    Engine engine("Egret");
    engine.Send("CLS\r\nSIZE 30 mm,20 mm\r\nTEXT 10,10,\"3\",0,1,1,\"AB\"\r\nTEXT "
                "0,40,\"5\",90,2,2,\"W\"\r\nPRINT 1,3\r\n");
    // PRINT finishes the label at once, so no reconnect is needed here.
    const PrintJob& label = engine.State().jobs.first();
    // At 8 dots per millimetre 30 mm are 240 dots and 20 mm are 160.
    EXPECT_EQ(label.widthDots, 240);
    EXPECT_EQ(label.heightDots, 160);
    // The second number of PRINT gives the copies; they are kept in one job and do not become
    // three.
    EXPECT_EQ(label.copies, 3);
    EXPECT_EQ(label.texts[0].charWidth, 16);
    EXPECT_EQ(label.texts[0].charHeight, 24);
    // The cell of font "5" is 48 dots high, and the factor 2 in the command doubles it to 96.
    EXPECT_EQ(label.texts[1].charHeight, 96);
    EXPECT_EQ(label.texts[1].rotation, 90);
}

TEST(CodePage, EscTAndTheCpclCountryJobChangeTheCodePage)
{
    Engine esc("Plover");
    esc.Send(Hex("1b7402"));
    EXPECT_EQ(esc.State().codePage, 2);
    // The printer keeps the table as its setting.
    EXPECT_EQ(static_cast<unsigned char>(esc.State().block[37]), 2);
    // Changing byte 37 alone would leave the old checksum, so it has to be renewed together with
    // the setting.
    EXPECT_TRUE(Block::IsValid(esc.State().block));

    Engine cpcl("Crane");
    cpcl.Send(QByteArray("! 0 0 200 300 1\r\nCOUNTRY CP850\r\n"));
    // The job has no PRINT; the end of the connection closes it, and the country it names is in
    // force afterwards.
    cpcl.Reconnect();
    EXPECT_EQ(cpcl.State().countryName, "CP850");
    // CP850 has the number 2, the same that ESC t 2 selects above.
    EXPECT_EQ(cpcl.State().codePage, 2);
    EXPECT_TRUE(cpcl.State().jobs.isEmpty()); // the job has no PRINT
}

TEST(CodePage, PrintedTextIsDecodedWithTheSelectedTable)
{
    Engine engine("Plover");
    // The same byte E9 is printed under table 16 and then under table 0. Both lines are in one
    // receipt, so a change of table must apply only to the text after it and leave the first line
    // alone.
    engine.Send(Hex("1b7410") + "caf\xE9\n" + Hex("1b7400") + "caf\xE9\n");
    engine.Reconnect();
    EXPECT_EQ(engine.State().jobs.first().Lines(),
              QStringList({QString::fromUtf8("café"), QString::fromUtf8("cafΘ")}));
}

TEST(CodePage, ABuiltInDoubleByteFontPrintsItsCharactersAndTheTableTheRest)
{
    // In row 3 the 0A cannot be the second half of a GBK character. The 81 then goes by the table
    // alone, and the 0A stays a line feed instead of being swallowed.
    const struct {
        const char* doubleByte;
        QByteArray text;
        const char16_t* printed;
    } cases[] = {
        /* 0 */ {"GBK", "\xd6\xd0\xce\xc4 AB", u"中文 AB"},
        /* 1 */ {"Big5", "\xa4\xa4\xa4\xe5", u"中文"},
        // A byte that starts no character of the set goes by the table (PC437: 0xE9 is Θ).
        /* 2 */ {"GBK", "\xd6\xd0\xe9", u"中Θ"},
        /* 3 */ {"GBK", "\x81\x0a", u"\u00fc\n"},
        // Without the font every byte goes by the table.
        /* 4 */ {"", "\xd6\xd0", u"╓╨"},
        // GB18030's four-byte characters on a Chinese font, at the end of the text too.
        /* 5 */ {"GBK", "A\x81\x30\x81\x30\xd6\xd0\x95\x32\x82\x36", u"A\u0080中\U00020000"},
        // A Japanese font prints single bytes A1-DF as half-width katakana, pairs as kanji.
        /* 6 */ {"Shift_JIS", "\xb6\xc5\x8a\xbf\xdf", u"ｶﾅ漢ﾟ"},
    };
    // Follows the numbers written in front of the rows, so that a failure can be found in the
    // table.
    int row = 0;
    for (const auto& c : cases) {
        EngineOptions options = EngineOptions::ForFamily(*FindFamily(QStringLiteral("Egret")));
        // Set before the printer is built, since the printer is made from the finished options.
        options.doubleByte = c.doubleByte;
        VirtualPrinter printer(options);
        EXPECT_EQ(printer.Decode(c.text), QString::fromUtf16(c.printed)) << "row " << row;
        ++row;
    }

    EngineOptions options = EngineOptions::ForFamily(*FindFamily(QStringLiteral("Egret")));
    options.doubleByte = "GBK";
    VirtualPrinter printer(options);
    // The session lives only to the end of this statement. That is enough, because PRINT finishes
    // the label while the bytes are being fed.
    printer.OpenSession()->Feed("CLS\r\nTEXT 10,10,\"3\",0,1,1,\"\xd6\xd0\xce\xc4\"\r\nPRINT 1\r\n");
    ASSERT_EQ(printer.State().jobs.size(), 1);
    EXPECT_EQ(printer.State().jobs.first().Lines(), QStringList{QStringLiteral("中文")});
}

// FS . leaves the double-byte font for the table, FS & goes back to it, ESC @ too;
// the Katakana table (ESC t 1) holds the half-width katakana in its upper half.
TEST(CodePage, DoubleByteModeAndTheKatakanaTableDecideHowHighBytesPrint)
{
    EngineOptions options = EngineOptions::ForFamily(*FindFamily(QStringLiteral("Plover")));
    options.doubleByte = "GBK";
    VirtualPrinter printer(options);
    std::unique_ptr<ProtocolSession> session = printer.OpenSession();
    // Step by step: a GBK character; FS . and table 16 for "Café crème"; FS & for GBK again, then
    // FS . in the middle of the line, so D6 D0 prints once as 中 and once as ÖÐ; ESC @, after which
    // CE C4 is GBK again; FS . and table 1 for the katakana; and the cut.
    session->Feed(QByteArray("\xd6\xd0\n") + Hex("1c2e1b7410") + "Caf\xe9 cr\xe8me\n" + Hex("1c26") +
                  "\xd6\xd0" + Hex("1c2e") + "\xd6\xd0\n" + Hex("1b40") + "\xce\xc4\n" + Hex("1c2e1b7401") +
                  "\xb6\xc5 \xb3\n" + Hex("1d5600"));
    // The session is ended before the printer it belongs to is destroyed.
    session.reset();
    ASSERT_EQ(printer.State().jobs.size(), 1);
    EXPECT_EQ(printer.State().jobs.first().Lines(),
              QStringList({QStringLiteral("中"), QStringLiteral("Café crème"), QStringLiteral("中"),
                           QStringLiteral("ÖÐ"), // one line, two runs
                           QStringLiteral("文"), QStringLiteral("ｶﾅ ｳ")}));
}

// packetSize is the room for the payload; the whole packet is 12 bytes longer. The payload is
// filled up with FF, so only the length field tells where it ends. The payload must not be longer
// than packetSize.
QByteArray FontPacket(quint32 index, const QByteArray& payload, int packetSize)
{
    QByteArray packet = Hex("ddccbbaa");
    // The index goes out low byte first: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        packet.append(static_cast<char>((index >> (8 * i)) & 0xFF));
    // Low byte first as well: 952 = 0x03B8 is sent as b8 03, and 2048 as 00 08.
    packet.append(static_cast<char>(payload.size() & 0xFF));
    packet.append(static_cast<char>(payload.size() >> 8));
    packet.append(payload);
    packet.append(QByteArray(packetSize - payload.size(), '\xFF'));
    packet.append(Hex("a901"));
    return packet;
}

// An acknowledgement repeats the packet's first 8 bytes, adds the two status bytes and then the
// 16-bit sum of these ten, low byte first. For packet 0 with status 0100 the sum is 782 + 1 = 783,
// sent as 0f 03.
QByteArray ExpectedAck(const QByteArray& packet, const char* status)
{
    QByteArray ack = packet.left(8) + Hex(status);
    quint16 sum = 0;
    for (char c : ack)
        sum = static_cast<quint16>(sum + static_cast<unsigned char>(c));
    ack.append(static_cast<char>(sum & 0xFF));
    ack.append(static_cast<char>(sum >> 8));
    return ack;
}

// Font data; the packet sum bytes A9 01 also occur inside it, 1024 bytes into every
// 2048 bytes, where a 1024-byte packet would end.
QByteArray FontFile(int size)
{
    // The pattern repeats every 256 bytes. A size of 0 passes both loops by and gives an empty
    // file.
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(static_cast<char>((i * 7) & 0xFF));
    // The condition keeps the pair whole inside the data. A file of 3000 bytes gets it once, at
    // 1024; one of 5000 bytes at 1024 and 3072.
    for (int i = 1024; i + 1 < size; i += 2048) {
        data[i] = static_cast<char>(0xA9);
        data[i + 1] = 0x01;
    }
    return data;
}

TEST(FontDownload, PacketsAreAcknowledgedAndTheFontIsKept)
{
    // A packet that is not full ends the font, which gives the numbers of packets: 5000 bytes in
    // packets of 2048 are 2048, 2048 and 904. An engine that took A9 01 for the end wherever it
    // stood would cut the larger packets in half.
    const struct {
        const char* family;
        int fileSize;
        int packetSize;
        int packets;
        int pieceSize; // how the packets arrive; 0: each whole
    } cases[] = {
        {"Plover", 3000, 1024, 3, 0},  // lengths 1024, 1024, 952
        {"Dove", 2048, 2048, 2, 0},    // a full last packet is followed by an empty one
        {"Dove", 0, 2048, 1, 0},       // an empty file still sends packet 0
        {"Dove", 5000, 2048, 3, 1500}, // a serial line delivers a packet in pieces
        {"Plover", 3000, 1024, 3, 700},
        {"Plover", 5000, 2048, 3, 0}, // the other packet size of the family is taken too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.fileSize) + " in pieces of " +
                     std::to_string(c.pieceSize));
        Engine engine(c.family);
        EXPECT_EQ(engine.Send(Hex("1246")), "OK");
        const QByteArray file = FontFile(c.fileSize);
        for (int i = 0; i < c.packets; ++i) {
            // For the empty closing packet the position equals the file's size, and mid() then
            // returns nothing.
            const QByteArray packet = FontPacket(i, file.mid(i * c.packetSize, c.packetSize), c.packetSize);
            const int piece = c.pieceSize > 0 ? c.pieceSize : static_cast<int>(packet.size());
            QByteArray answer;
            for (int from = 0; from < packet.size(); from += piece) {
                // Checked before each piece is sent, so only the last one may bring the answer. A
                // packet of 2060 bytes in pieces of 1500 arrives as 1500 and 560.
                EXPECT_TRUE(answer.isEmpty()) << "answered before the packet was complete";
                answer += engine.Send(packet.mid(from, piece));
            }
            EXPECT_EQ(answer.toHex(), ExpectedAck(packet, "0000").toHex()) << "packet " << i;
            ASSERT_EQ(engine.last.size(), 1);
            // Only the first packet is answered with the font pause; the later ones are answered
            // without delay.
            EXPECT_EQ(engine.last.first().delayMs, i == 0 ? engine.printer->Options().fontPauseMs : 0);
        }
        ASSERT_EQ(engine.State().fonts.size(), 1);
        // The comparison is exact, so the FF filling of the last packet must not have been stored
        // with the font.
        EXPECT_EQ(engine.State().fonts.first().data, file);
        EXPECT_EQ(engine.State().fonts.first().packetSize, c.packetSize);
        EXPECT_EQ(engine.State().counters.fontDownloads, 1);
        // After the last packet the printer is back to printing.
        engine.Send("after\n");
        // No line of this receipt has been cut off yet and the connection is still open, so the
        // text is in the open receipt and not in the list of jobs.
        EXPECT_EQ(engine.printer->OpenReceipt()->Lines(), QStringList{"after"});
    }
}

TEST(FontDownload, FontFaultsAndDamagedPacketsGiveBadAcknowledgements)
{
    const QByteArray file = FontFile(1500);
    const QByteArray first = FontPacket(0, file.left(1024), 1024);
    // The second row sends packet 1 where packet 0 is due. Its acknowledgement is built from an
    // empty packet with the same index, since only the first 8 bytes count for it.
    const struct {
        const char* fault;
        QByteArray packet;
        QByteArray expected;
    } cases[] = {
        {"reject-font", first, ExpectedAck(first, "0100")},
        {"", FontPacket(1, file.left(1024), 1024),
         ExpectedAck(FontPacket(1, {}, 1024), "0300")}, // out of order
    };
    for (const auto& c : cases) {
        FaultSet faults;
        QString error;
        faults.Add(QString::fromLatin1(c.fault), error);
        Engine engine("Plover", Language::Esc, faults);
        // Without this command the packet would not be taken as font data.
        engine.Send(Hex("1246"));
        EXPECT_EQ(engine.Send(c.packet).toHex(), c.expected.toHex()) << c.fault;
        EXPECT_EQ(engine.State().counters.fontPacketsRejected, 1);
        EXPECT_TRUE(engine.State().fonts.isEmpty());
    }

    FaultSet badSum;
    QString error;
    badSum.Add(QStringLiteral("bad-font-sum"), error);
    Engine engine("Plover", Language::Esc, badSum);
    engine.Send(Hex("1246"));
    const QByteArray ack = engine.Send(first);
    QByteArray expected = ExpectedAck(first, "0000");
    // The fault makes the low byte of the sum one too large: the right sum 0x030E is sent as 0f 03
    // instead of 0e 03. The status stays zero.
    expected[10] = static_cast<char>(expected[10] + 1);
    EXPECT_EQ(ack.toHex(), expected.toHex());
}

TEST(AnswerFaults, SilentAnswersNothingAndDelayHoldsAnswersBack)
{
    FaultSet silent;
    QString error;
    silent.Add(QStringLiteral("silent"), error);
    Engine quiet("Plover", Language::Esc, silent);
    EXPECT_TRUE(quiet.Send(Hex("1262") + Hex("1246")).isEmpty());
    EXPECT_EQ(quiet.State().counters.blockReads, 1); // the command was still carried out

    FaultSet delay;
    delay.Add(QStringLiteral("delay=250"), error);
    Engine slow("Egret", Language::Tspl, delay);
    // Send returns a delayed answer at once and the test does not wait. The delay is only noted
    // beside the answer, where the next check reads it.
    EXPECT_EQ(slow.Send("ZZZFILES F\r\n"), FileList(""));
    EXPECT_EQ(slow.last.first().delayMs, 250);
}

TEST(AnswerFaults, ShortAnswersLoseTheirSecondHalfAndGarbageIsTheSameNoiseOnEveryConnection)
{
    QString error;
    FaultSet cut;
    ASSERT_TRUE(cut.Add(QStringLiteral("short-answers"), error)) << qPrintable(error);
    Engine shortened("Plover", Language::Esc, cut);
    // A healthy printer of the same family gives the answer to compare with; both start with the
    // same factory block.
    const QByteArray whole = Engine("Plover").Send(Hex("1262"));
    EXPECT_EQ(shortened.Send(Hex("1262")), whole.left(128));
    EXPECT_EQ(shortened.Send(Hex("1246")), "O");
    // Half of one byte is rounded down to none, whereas 256 bytes become 128 and "OK" becomes "O".
    EXPECT_TRUE(shortened.Send(Hex("100401")).isEmpty()) << "a one-byte status answer is lost";

    FaultSet garbage;
    ASSERT_TRUE(garbage.Add(QStringLiteral("garbage"), error)) << qPrintable(error);
    Engine noisy("Plover", Language::Esc, garbage);
    const QByteArray first = noisy.Send(Hex("1262") + Hex("1246"));
    // The noise keeps the length of the real answers, 256 + 2 bytes, so a reader cannot tell it by
    // the size.
    ASSERT_EQ(first.size(), 258);
    EXPECT_NE(first.left(256), whole);
    EXPECT_NE(first.right(2), "OK");
    noisy.Reconnect();
    // The noise starts afresh with each connection, so a failure caused by it can be repeated.
    EXPECT_EQ(noisy.Send(Hex("1262") + Hex("1246")), first);
    EXPECT_EQ(noisy.State().counters.blockReads, 2); // the commands were carried out
    EXPECT_EQ(garbage.Names(), QStringList{QStringLiteral("garbage")});
}

TEST(NvImages, FsQStoresImagesAndFsPPrintsOneWithTheAlignmentInForce)
{
    Engine engine("Plover");
    // Image 1: 8 x 8 dots, only the top dot of the first column; image 2: 16 x 8 dots all black.
    QByteArray define = Hex("1c7102") + Hex("01000100") + Hex("80") + QByteArray(7, '\0');
    // After the number of pictures each one brings its width and height in units of 8 dots, low
    // byte first, and then its dots by columns. One unit by one needs 8 bytes, two by one 16.
    define += Hex("02000100") + QByteArray(16, '\xFF');
    engine.Send(define);
    ASSERT_EQ(engine.State().images.size(), 2);
    const QImage& first = engine.State().images[0];
    EXPECT_EQ(first.size(), QSize(8, 8));
    // Index 1 is a black dot. The 80 sets only the top dot of the first column; reading rows
    // instead of columns, or the low bit first, would fail one of these checks.
    EXPECT_EQ(first.pixelIndex(0, 0), 1);
    EXPECT_EQ(first.pixelIndex(0, 1), 0);
    EXPECT_EQ(first.pixelIndex(1, 0), 0);
    EXPECT_EQ(engine.State().images[1].size(), QSize(16, 8));

    // Centres picture 1 and prints it in its own size, then aligns picture 2 to the right and
    // prints it with both sides doubled.
    engine.Send(Hex("1b6101") + Hex("1c700100") + Hex("1b6102") + Hex("1c700203"));
    engine.Reconnect();
    const PrintJob& receipt = engine.State().jobs.first();
    ASSERT_EQ(receipt.images.size(), 2);
    // The paper is 384 dots wide: (384 - 8) / 2 = 188.
    EXPECT_EQ(receipt.images[0].x, (384 - 8) / 2);
    EXPECT_EQ(receipt.images[1].x, 384 - 32); // quadruple size, right aligned
    // Below the first picture, which is 8 dots high. The second is 16 after doubling, so 24 dot
    // lines are printed in all.
    EXPECT_EQ(receipt.images[1].y, 8);
    EXPECT_EQ(engine.State().printedDotLines, 8 + 16);
}

// FS q n, then for each picture its width and height in units of 8 dots and its
// columns of dots, top dot in the high bit; the top-left and the bottom-right dot
// of every picture are black.
QByteArray NvDefinition(const QList<QSize>& units)
{
    QByteArray bytes = Hex("1c71");
    // The number of pictures is a single byte, so a list may hold 255 at most.
    bytes.append(static_cast<char>(units.size()));
    for (const QSize& size : units) {
        // Low byte first: a height of 375 is sent as 77 01.
        for (int value : {size.width(), size.height()}) {
            bytes.append(static_cast<char>(value & 0xFF));
            bytes.append(static_cast<char>(value >> 8));
        }
        // There are width x 8 columns of height bytes each. A picture of 250 x 375 units takes
        // 750,000 bytes.
        QByteArray data(size.width() * size.height() * 8, '\0');
        // A picture with a side of 0 has no data, and setting its first byte would be out of
        // range.
        if (!data.isEmpty()) {
            data[0] = static_cast<char>(0x80);
            data[data.size() - 1] = 0x01;
        }
        bytes += data;
    }
    return bytes;
}

TEST(NvImages, AHugePictureDoesNotStopLaterDownloadsTakingEffect)
{
    // A 2000 x 3000 picture (250 x 375 units), then a 200 x 120 one: on the same
    // connection, on the next one, in pieces, and after the printer's state was
    // dumped and taken back (a restart).
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "one session");
        Engine engine("Plover");
        const QByteArray huge = NvDefinition({{250, 375}});
        // In pieces of 4096 bytes, so the picture spans many calls and the engine must go on
        // collecting it.
        for (qsizetype at = 0; at < huge.size(); at += 4096)
            engine.Send(huge.mid(at, 4096));
        ASSERT_EQ(engine.State().images.size(), 1);
        EXPECT_EQ(engine.State().images.first().size(), QSize(2000, 3000));
        if (restart) {
            const QJsonObject dump = StateToJson(*engine.printer);
            engine.session.reset(); // the session belongs to the printer it was opened on
            engine.printer =
                std::make_unique<VirtualPrinter>(EngineOptions::ForFamily(*FindFamily("Plover")));
            QString error;
            ASSERT_TRUE(RestoreState(*engine.printer, dump, &error)) << error.toStdString();
            engine.session = engine.printer->OpenSession();
            ASSERT_EQ(engine.State().images.size(), 1);
        }
        // A new definition replaces all stored pictures, which is why one is left and not two.
        engine.Send(NvDefinition({{25, 15}}));
        ASSERT_EQ(engine.State().images.size(), 1);
        EXPECT_EQ(engine.State().images.first().size(), QSize(200, 120));
        engine.Reconnect();
        // Here the small picture comes first and the huge one last, so the end of the first has to
        // be found exactly for the second to be read.
        engine.Send(NvDefinition({{25, 15}, {250, 375}}));
        ASSERT_EQ(engine.State().images.size(), 2);
        EXPECT_EQ(engine.State().images.last().size(), QSize(2000, 3000));
        engine.Send(NvDefinition({{10, 10}}));
        ASSERT_EQ(engine.State().images.size(), 1);
        EXPECT_EQ(engine.State().images.first().size(), QSize(80, 80));
        // Had any definition been cut short, the rest of its dots would have been read as commands
        // or text.
        EXPECT_EQ(engine.State().raw.Total(), 0);
    }
}

TEST(NvImages, EveryPictureSizeTheLibrarySendsIsStoredWhole)
{
    // The accepted heights end at 1023 units, and a side of 0 is refused. The rows stand on both
    // sides of these limits.
    const struct {
        const char* what;
        QList<QSize> units;
        bool stored;
    } cases[] = {
        {"one unit", {{1, 1}}, true},
        {"two pictures", {{1, 1}, {2, 3}}, true},
        {"a receipt-wide logo taller than 288 units", {{48, 300}}, true},
        {"the tallest picture", {{1, 1023}}, true},
        {"no width", {{0, 1}}, false},
        {"too tall", {{1, 1024}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine("Plover");
        engine.Send(NvDefinition(c.units));
        if (!c.stored) {
            EXPECT_TRUE(engine.State().images.isEmpty());
            // A refused definition is not claimed as a command, so its first bytes are found among
            // the raw ones and nothing is stored.
            EXPECT_TRUE(engine.State().raw.Bytes().startsWith(Hex("1c71")));
            continue;
        }
        ASSERT_EQ(engine.State().images.size(), c.units.size());
        for (int i = 0; i < c.units.size(); ++i) {
            const QImage& image = engine.State().images[i];
            EXPECT_EQ(image.size(), c.units[i] * 8);
            EXPECT_EQ(image.pixelIndex(0, 0), 1);
            // The last dot lies in the last byte, so a picture that lost its end would fail here
            // even with the right size.
            EXPECT_EQ(image.pixelIndex(image.width() - 1, image.height() - 1), 1);
            EXPECT_EQ(image.pixelIndex(0, 1), 0);
        }
        EXPECT_EQ(engine.State().raw.Total(), 0);
    }
}

TEST(TsplFiles, AProgramThatRunsItselfStopsAtTheRunsOneCommandMayStart)
{
    Engine engine("Egret");
    // Ten RUN lines of itself: without a bound, 1,111 programs down to the depth limit.
    QByteArray program = "DOWNLOAD \"R.BAS\"\r\n";
    // The 1,111 are 1 + 10 + 100 + 1000, four levels of the program calling itself.
    for (int i = 0; i < 10; ++i)
        program += "RUN \"R.BAS\"\r\n";
    engine.Send(program + "EOP\r\n");
    engine.Send("RUN \"R.BAS\"\r\n");
    EXPECT_EQ(engine.State().counters.programsRun, TsplInterpreter::MaxRunsPerCommand);
    // The next command starts with a budget of its own, and the printer still answers.
    engine.Send("RUN \"R.BAS\"\r\n");
    EXPECT_EQ(engine.State().counters.programsRun, 2 * TsplInterpreter::MaxRunsPerCommand);
    // Without a memory prefix the program was stored in DRAM, which is what "ZZZFILES N" lists.
    EXPECT_EQ(engine.Send("ZZZFILES N\r\n"), FileList("R.BAS"));
}

TEST(TsplFiles, OneCommandCarriesOutAtMostSoManyProgramLines)
{
    // Stops the build if the limit is changed, because the numbers below were worked out for
    // 10,000.
    static_assert(TsplInterpreter::MaxProgramLinesPerCommand == 10'000, "the counts below follow from it");
    Engine engine("Egret");
    // P prints 3,000 self-test pages; Q runs P ten times: 30,010 lines without a bound.
    QByteArray p = "DOWNLOAD \"P.BAS\"\r\n";
    for (int i = 0; i < 3000; ++i)
        p += "SELFTEST\r\n \t\v\f\r\n"; // blank lines are not counted
    engine.Send(p + "EOP\r\n");
    QByteArray q = "DOWNLOAD \"Q.BAS\"\r\n";
    for (int i = 0; i < 10; ++i)
        q += "RUN \"P.BAS\"\r\n";
    engine.Send(q + "EOP\r\n");
    engine.Send("RUN \"Q.BAS\"\r\n");
    // Q's four RUN lines and 3 x 3,000 + 996 of P's lines make the 10,000; the rest of
    // the fourth run of P and Q's last six lines are skipped.
    EXPECT_EQ(engine.State().counters.configPages, 9996);
    // Q itself and the four runs of P that were begun; the fourth was cut short but still counts.
    EXPECT_EQ(engine.State().counters.programsRun, 5);
    // 2004 lines of P and 6 of Q are 2010. The blank lines count neither as carried out nor as
    // skipped.
    EXPECT_EQ(engine.State().counters.programLinesSkipped, (3000 - 996) + 6);
    // The next command has lines of its own, and commands sent directly are not counted.
    engine.Send("SELFTEST\r\nRUN \"P.BAS\"\r\n");
    // One page from the direct SELFTEST and 3,000 from P, which alone stays below the limit:
    // 12,997 in all.
    EXPECT_EQ(engine.State().counters.configPages, 9996 + 1 + 3000);
}

TEST(TsplFiles, DownloadListSpaceRunAndKill)
{
    Engine engine("Egret");
    // The utility writes the memory prefix first and then the file as it is.
    engine.Send("DOWNLOAD F,");
    // The number after the name is the size, so the data ends after the fifth byte, although it
    // arrives in two pieces. The line end behind it is not part of the file.
    engine.Send("\"A.DAT\",5,HE");
    engine.Send("LLO\r\n");
    // A program has no size in its header; it runs up to the line EOP.
    engine.Send("DOWNLOAD \"B.BAS\"\r\nCLS\r\nSIZE 30 mm,20 mm\r\nTEXT 10,10,\"3\",0,1,1,\"RUN ME\"\r\nPRINT "
                "1\r\nEOP\r\n");
    ASSERT_EQ(engine.State().files.size(), 2);
    EXPECT_EQ(engine.State().files[0].data, "HELLO");
    EXPECT_TRUE(engine.State().files[0].flash);
    EXPECT_FALSE(engine.State().files[1].flash);
    EXPECT_TRUE(engine.State().jobs.isEmpty()); // a stored program is not run

    EXPECT_EQ(engine.Send("ZZZFILES F\r\n"), FileList("A.DAT"));
    EXPECT_EQ(engine.Send("ZZZFILES N\r\n"), FileList("B.BAS"));
    const QByteArray space = engine.Send("ZZZFILESSIZE\r\n");
    ASSERT_EQ(space.size(), 16);
    // Reads a 32-bit number whose low byte comes first. It starts with the highest byte and shifts
    // it up: 00 00 40 00 becomes 0x400000.
    const auto int32At = [&](int offset) {
        qint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(space[offset + i]);
        return value;
    };
    // Taken from the stored file, so the test does not depend on how many bytes of the program are
    // kept.
    const int programSize = static_cast<int>(engine.State().files[1].data.size());
    EXPECT_EQ(int32At(0), PrinterState::FlashCapacity - 5); // free
    EXPECT_EQ(int32At(4), PrinterState::FlashCapacity);     // total
    EXPECT_EQ(int32At(8), PrinterState::DramCapacity - programSize);
    EXPECT_EQ(int32At(12), PrinterState::DramCapacity);

    engine.Send("RUN \"B.BAS\"\r\n");
    ASSERT_EQ(engine.State().jobs.size(), 1);
    EXPECT_EQ(engine.State().jobs.first().Lines(), QStringList{"RUN ME"});
    EXPECT_EQ(engine.State().jobs.first().heightDots, 160);

    // The rows build on one another: each starts with the files the row before has left, so their
    // order must not change. KILL without F reaches only the DRAM. "?.BAS" in flash takes C.BAS
    // and D.BAS and leaves B.BAS, which is in DRAM.
    const struct {
        QByteArray command;
        QStringList remaining;
    } kills[] = {
        {"KILL \"A.DAT\"\r\n", {"A.DAT", "B.BAS"}}, // DRAM has no A.DAT
        {"KILL F,\"A.DAT\"\r\n", {"B.BAS"}},
        {"DOWNLOAD F,\"C.BAS\",1,X", {"B.BAS", "C.BAS"}},
        {"DOWNLOAD F,\"LOGO[1].PCX\",1,Y", {"B.BAS", "C.BAS", "LOGO[1].PCX"}},
        {"KILL F,\"LOGO[1].PCX\"\r\n", {"B.BAS", "C.BAS"}}, // brackets are no wildcards
        {"DOWNLOAD F,\"D.BAS\",1,Z", {"B.BAS", "C.BAS", "D.BAS"}},
        {"KILL F,\"?.BAS\"\r\n", {"B.BAS"}},
        {"KILL \"*\"\r\nKILL F,\"*\"\r\n", {}},
    };
    for (const auto& kill : kills) {
        engine.Send(kill.command);
        QStringList names;
        for (const StoredFile& file : engine.State().files)
            names << file.name;
        EXPECT_EQ(names, kill.remaining) << kill.command.toStdString();
    }
    EXPECT_EQ(engine.Send("ZZZFILES F\r\n"), FileList(""));
}

TEST(RawBytes, WhatNoCommandClaimsIsKept)
{
    // An unknown command is kept whole, with its line end, while the known ones around it are
    // carried out and leave nothing. Of the Plover bytes only 1b 99 are kept; the "X" is ordinary
    // text.
    const struct {
        const char* family;
        QByteArray bytes;
        QByteArray raw;
    } cases[] = {
        {"Plover", Hex("1b99") + "X\n", Hex("1b99")},
        {"Egret", "FROB 1,2\r\nCLS\r\n", "FROB 1,2\r\n"},
        {"Crane", "! 0 200 200 100 1\r\nWOBBLE 3\r\nPRINT\r\n", "WOBBLE 3\r\n"},
        {"Kite", "hello^XA^XZ", "hello"},
    };
    for (const auto& c : cases) {
        Engine engine(c.family);
        engine.Send(c.bytes);
        EXPECT_EQ(engine.State().raw.Bytes().toHex(), c.raw.toHex()) << c.family;
    }
    // An unfinished command at the end of a connection is kept as it came.
    Engine engine("Plover");
    // These two bytes only begin a command. The engine holds them back until more arrive, and the
    // end of the connection settles that nothing will.
    engine.Send(Hex("1d28"));
    engine.Reconnect();
    EXPECT_EQ(engine.State().raw.Bytes().toHex(), "1d28");
}

TEST(State, ADumpRestoresWhatThePrinterKeepsOverAPowerCycle)
{
    Engine engine("Egret");
    const QByteArray edited = SealedBlock(0x55);
    engine.Send(QByteArray("ZZZCW ") + edited);
    engine.Send(Hex("1246"));
    // Four bytes in a packet of 2048 make it the last one, so the font is complete with a single
    // packet.
    engine.Send(FontPacket(0, "FONT", 2048));
    // An 8 x 8 picture whose columns are all 0F: the upper four dots are white and the lower four
    // black. The checks on dots 3 and 4 after the restart look at this border.
    engine.Send(Hex("1c7101") + Hex("01000100") + QByteArray(8, '\x0F'));
    // The sizes end both files, so the second DOWNLOAD can follow directly on the data "OK". One
    // file goes to flash and one to DRAM.
    engine.Send("DOWNLOAD F,\"KEEP.BAS\",2,OKDOWNLOAD \"GONE.BAS\",2,NO");
    engine.Send("SELFTEST\r\n");
    engine.Send(Hex("1b7410"));

    const QJsonObject dump = StateToJson(*engine.printer);
    // The block is filled with 0x55, the letter U, and the name field holds 16 characters of it.
    EXPECT_EQ(dump.value("settings").toObject().value("bluetoothName").toString(),
              QString(16, QLatin1Char('U')));
    // The one job is the self-test page. It is in the dump, but a restored printer starts without
    // jobs.
    EXPECT_EQ(dump.value("jobs").toArray().size(), 1);
    EXPECT_EQ(dump.value("counters").toObject().value("blockWrites").toInt(), 1);

    Engine restarted("Egret");
    QString error;
    ASSERT_TRUE(RestoreState(*restarted.printer, dump, &error)) << qPrintable(error);
    EXPECT_EQ(restarted.State().block, edited);
    EXPECT_EQ(restarted.State().fonts.first().data, "FONT");
    ASSERT_EQ(restarted.State().images.size(), 1);
    EXPECT_EQ(restarted.State().images.first().pixelIndex(0, 4), 1);
    EXPECT_EQ(restarted.State().images.first().pixelIndex(0, 3), 0);
    // Only the flash file comes back; GONE.BAS was in DRAM, which does not outlast a power cycle.
    ASSERT_EQ(restarted.State().files.size(), 1);
    EXPECT_EQ(restarted.State().files.first().name, "KEEP.BAS");
    EXPECT_EQ(restarted.State().codePage, 16);
    EXPECT_EQ(restarted.State().printedDotLines, engine.State().printedDotLines);
    EXPECT_TRUE(restarted.State().jobs.isEmpty());

    // A block of another family is not taken over.
    Engine other("Plover");
    // The result is not looked at here. What matters is that the Plover printer keeps its own
    // factory block.
    RestoreState(*other.printer, dump, &error);
    EXPECT_EQ(other.State().block, Block::Factory(*FindFamily("Plover")));
}

} // namespace
