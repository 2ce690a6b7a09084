// The bytes of the test tools: test texts, the console's notations and the code page
// commands, and the test text exchanges over scripted libraries.
#include "ByteValues.h"
#include "CodePageCommands.h"
#include "ConsoleCommands.h"
#include "LinkFixture.h"
#include "TestTexts.h"
#include "UseCodePage.h"

#include <QFile>

using namespace ppu;
using ppu::test::Bytes;
using ppu::test::LinkFixture;
using ppu::test::UseCodePage;

namespace {

// The kind decides what surrounds the text. ESC adds a bare LF, CPCL a CR LF, and ZPL puts the
// text into the field of one complete format. The ending is added even when the text already ends
// in a line break, so in row 4 "A\r\nB\r\n" gains one more LF and prints a blank line at the end.
TEST(TestTexts, PlainJobsInThePrintersOwnLanguage)
{
    const struct {
        ProtocolKind kind;
        const char* text;
        const char* job;
    } cases[] = {
        /* 0 */ {ProtocolKind::Esc, "Hello", "Hello\n"},
        /* 1 */ {ProtocolKind::Cpcl, "Hello", "Hello\r\n"},
        /* 2 */ {ProtocolKind::Zpl, "Hello", "^XA\r\n^FO0,0^AE^FDHello^FS\r\n^XZ\r\n"},
        /* 3 */ {static_cast<ProtocolKind>(7), "Hello", "Hello\n"}, // an unknown kind is driven like ESC
        /* 4 */ {ProtocolKind::Esc, "A\r\nB\r\n", "A\r\nB\r\n\n"},  // the typed line breaks stay
    };
    // The row number in a failure message matches the number in the comment before each table
    // entry, so a new entry belongs at the end or the later comments must be renumbered.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(TestTexts::PlainJob(c.kind, QString::fromUtf8(c.text)), QString::fromUtf8(c.job))
            << "row " << row;
        ++row;
    }
}

// A label job is CLS, SIZE, one TEXT for each line of the text and PRINT, each as a separate
// string. The text is split at CR LF, and the vertical position starts at 10 and grows by 54 per
// line. Row 2 therefore has four pieces, "A", an empty one, "B" and an empty one, at 10, 64, 118
// and 172.
TEST(TestTexts, LabelJobIsOneWritePerCommand)
{
    const struct {
        const char* text;
        const char* width;
        const char* height;
        // The comparison covers the order and the division into writes, not just the joined bytes,
        // because the exchange sends and checks these strings one by one.
        QStringList writes;
    } cases[] = {
        /* 0 */ {"AB\r\nCD",
                 "30",
                 "30",
                 {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"AB\"\r\n",
                  "TEXT 10,64,\"3\",0,1,1,\"CD\"\r\n", "PRINT 1\r\n"}},
        // A quote inside the text is sent as typed; the field texts are trimmed.
        /* 1 */
        {"say \"hi\"",
         " 80 ",
         "\t40",
         {"CLS\r\n", "SIZE 80 mm,40 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"say \"hi\"\"\r\n", "PRINT 1\r\n"}},
        // Empty lines count, a closing line break gives a last empty line.
        /* 2 */
        {"A\r\n\r\nB\r\n",
         "30",
         "30",
         {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"A\"\r\n",
          "TEXT 10,64,\"3\",0,1,1,\"\"\r\n", "TEXT 10,118,\"3\",0,1,1,\"B\"\r\n",
          "TEXT 10,172,\"3\",0,1,1,\"\"\r\n", "PRINT 1\r\n"}},
        // A typed placeholder is not filled in.
        /* 3 */
        {"{0}{1}",
         "30",
         "30",
         {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"{0}{1}\"\r\n", "PRINT 1\r\n"}},
        // A field left empty goes out as it is.
        /* 4 */
        {"X", "", "30", {"CLS\r\n", "SIZE  mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"X\"\r\n", "PRINT 1\r\n"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(TestTexts::LabelJob(QString::fromUtf8(c.text), QString::fromUtf8(c.width),
                                      QString::fromUtf8(c.height)),
                  c.writes)
            << "row " << row;
        ++row;
    }
}

// The test is on character codes, not on what Unicode calls a space. Trimming white space would
// leave \x01 standing and would remove U+3000, so a check built on QString::trimmed would fail on
// both the first and the last line here.
TEST(TestTexts, BlankMeansNothingAboveCode32)
{
    EXPECT_TRUE(TestTexts::IsBlank(QStringLiteral(" \r\n\t \x01")));
    EXPECT_TRUE(TestTexts::IsBlank(QString()));
    EXPECT_FALSE(TestTexts::IsBlank(QStringLiteral("\r\n.")));
    EXPECT_FALSE(TestTexts::IsBlank(QStringLiteral("\u3000"))); // an ideographic space is printable
}

// Encoding is all or nothing. One character outside the code page refuses the whole job, names
// that character and leaves no writes behind, so that a printer never receives the first half of a
// job whose second half cannot be sent.
TEST(EncodeJob, RefusesAJobWithACharacterTheCodePageCannotHold)
{
    // EncodeJob is given no code page, so the bytes expected below depend on the page this object
    // sets. It must be a named object that lives until the last call; a temporary would be gone at
    // the end of its own statement.
    UseCodePage gbk("GBK");
    const EncodedJob chinese = EncodeJob({QStringLiteral("CLS\r\n"), QStringLiteral("中文\r\n")});
    ASSERT_TRUE(chinese.Ok());
    // Each of the two Chinese characters becomes two bytes in GBK, while CR and LF stay single
    // bytes. The division into two writes is kept.
    EXPECT_EQ(chinese.writes, (QList<QByteArray>{"CLS\r\n", "\xd6\xd0\xce\xc4\r\n"}));

    // The unencodable character stands in the second string, after one string and two characters
    // that could be encoded. The result must still be empty and must name only the character that
    // failed.
    const EncodedJob refused = EncodeJob({QStringLiteral("CLS\r\n"), QStringLiteral("A\u00e9\ud55c")});
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.failed, QStringLiteral("\ud55c")); // é is in GBK, the Hangul syllable is not
    EXPECT_TRUE(refused.writes.isEmpty());
}

// Blanks, commas and line breaks separate tokens, and several in a row count as one separator. A
// token holds one to eight hexadecimal digits after an optional 0x, and only its low 8 bits are
// sent, so "1FF" gives FF. The first token that breaks the rule ends the conversion.
TEST(ConsoleNotation, HexPagesBecomeBytes)
{
    const struct {
        const char* page;
        QByteArray bytes;
        // The position of the bad token counted from 0, or -1 when the whole page was read. In row
        // 9 the tokens 1B and 40 are 0 and 1, so ZZ is 2, and the error text repeats that number
        // and the token after a bar.
        int badIndex;
        const char* error;
    } cases[] = {
        /* 0 */ {"1B 40", Bytes({0x1B, 0x40}), -1, ""},
        /* 1 */ {"0x1B,0x40", Bytes({0x1B, 0x40}), -1, ""},
        /* 2 */ {"0x1B, 0x40", Bytes({0x1B, 0x40}), -1, ""},
        /* 3 */ {"1B  40", Bytes({0x1B, 0x40}), -1, ""},
        /* 4 */ {"1b\r\n40", Bytes({0x1B, 0x40}), -1, ""},
        /* 5 */ {"  1B 40 \r\n", Bytes({0x1B, 0x40}), -1, ""},
        /* 6 */ {"1FF", Bytes({0xFF}), -1, ""},
        /* 7 */ {"FFFFFFFF 0", Bytes({0xFF, 0x00}), -1, ""},
        /* 8 */ {"1G", {}, 0, "Command Error!0|1G"},
        /* 9 */ {"1B 40 ZZ 0A", {}, 2, "Command Error!2|ZZ"},
        /* 10 */ {"", {}, 0, "Command Error!0|"},                   // an empty page is one empty token
        /* 11 */ {"123456789", {}, 0, "Command Error!0|123456789"}, // more than eight digits
        /* 12 */ {"0X1B", {}, 0, "Command Error!0|0X1B"},           // only the small x is dropped
        /* 13 */ {"-1", {}, 0, "Command Error!0|-1"},
        /* 14 */ {"1B\t40", {}, 0, "Command Error!0|1B\t40"}, // a tab separates nothing
        /* 15 */ {"\u4e2d", {}, 0, "Command Error!0|\u4e2d"},
    };
    int row = 0;
    for (const auto& c : cases) {
        const SendBytes result = CreateSendByteArray(QString::fromUtf8(c.page));
        EXPECT_EQ(result.badIndex, c.badIndex) << "row " << row;
        // A row checks either the bytes or the error text. The bytes of a refused page and the
        // text of an accepted one are not compared, so the table's placeholders in those columns
        // promise nothing.
        if (c.badIndex < 0)
            EXPECT_EQ(result.bytes, c.bytes) << "row " << row;
        else
            EXPECT_EQ(result.ErrorText(), QString::fromUtf8(c.error)) << "row " << row;
        ++row;
    }
}

// Each UTF-16 unit becomes upper-case hexadecimal digits and a blank. Numbers are padded to two
// digits but not to four, so U+0100 gives "100". The blanks alone mark where a character ends,
// which is why the way back depends on them.
TEST(ConsoleNotation, TextAndHexConvertBothWays)
{
    const struct {
        const char16_t* text;
        const char* hex;
    } cases[] = {
        /* 0 */ {u"AB", "41 42 "},
        /* 1 */ {u"A\r\nB", "41 0D 0A 42 "},
        /* 2 */ {u"\u4e2dA", "4E2D 41 "}, // above 0xFF: four digits
        /* 3 */ {u"\u00ff\u0100", "FF 100 "},
        /* 4 */ {u"", ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The blank after the last character is part of the expected page. It has to be trimmed
        // before reading back, since an empty piece after it would count as one more character.
        EXPECT_EQ(TextToHex(text), QString::fromLatin1(c.hex)) << "row " << row;
        // The console trims the page before it converts back.
        EXPECT_EQ(HexToText(TrimText(TextToHex(text))), text) << "row " << row;
        ++row;
    }
    // In lines: a line break after the blank of every so many characters; read back,
    // the line breaks go.
    const QString long20 = QStringLiteral("ABCDEFGHIJKLMNOP\u4e2dRS\r\n");
    // The text has 21 characters. The line break follows the sixteenth, and the remaining five do
    // not fill a line, so nothing follows them but their last blank. The CR and LF of the text
    // itself appear as 0D 0A and are not mistaken for the break.
    const QString lines = TextToHex(long20, 16);
    EXPECT_EQ(lines, QStringLiteral("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \r\n4E2D 52 53 0D 0A "));
    EXPECT_EQ(HexToText(TrimText(lines)), long20);
    // The same page read as bytes to send loses the upper half of 4E2D and gives the single byte
    // 2D, where HexToText gives the character back. The added line break is only a separator in
    // both directions.
    EXPECT_EQ(CreateSendByteArray(lines).bytes, QByteArray("ABCDEFGHIJKLMNOP\x2dRS\r\n"));

    // Two blanks in a row give the character 0; an empty page stays empty.
    EXPECT_EQ(HexToText(QStringLiteral("41  42")), QString::fromUtf16(u"A\0B", 3));
    EXPECT_EQ(HexToText(QString()), QString());
}

// Unlike CreateSendByteArray this conversion refuses nothing. White space at the ends is dropped,
// then each character moves the value up by four bits and adds its digit, or 0 if it is none.
// "4\r\n1" runs through 4, 40 and 400 to 4001, and in row 4 the ninth digit pushes the leading 1
// out of the 32 bits.
TEST(ConsoleNotation, HexTokenValueReadsEveryCharacterAsADigit)
{
    const struct {
        const char* piece;
        quint32 value;
    } cases[] = {
        /* 0 */ {"41", 0x41},
        /* 1 */ {" 4e2d\r\n", 0x4E2D},
        /* 2 */ {"4\r\n1", 0x4001}, // CR and LF inside count as zero digits
        /* 3 */ {"G1", 0x01},
        /* 4 */ {"123456789", 0x23456789}, // wraps at 32 bits
        /* 5 */ {"", 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(HexTokenValue(QString::fromLatin1(c.piece)), c.value) << "row " << row;
        ++row;
    }
    // Only the low 16 bits make the character.
    EXPECT_EQ(HexToText(QStringLiteral("10041")), QStringLiteral("A"));
}

// In hexadecimal the file's bytes are shown as they are, sixteen to a line. As text they are
// decoded first, by the byte order mark if there is one and otherwise by the ANSI code page, and
// every kind of line end becomes the page's own. In row 1 the CR LF, the LF and the CR each end a
// line, and "d" gets the break it lacked.
TEST(ConsoleFiles, LoadedAsHexOrAsLinesOfText)
{
    // Row 4 has no mark at its start, so its four bytes are two Chinese characters only while GBK
    // is the code page in force.
    UseCodePage gbk("GBK");
    test::TempProgramDir dir;
    const struct {
        QByteArray content;
        bool hex;
        const char16_t* page;
        // Left out in the rows that use the default break. Rows 9, 10 and 11 fix where breaks fall
        // in hexadecimal: 17 bytes have one, 16 bytes none because nothing follows the full line,
        // and 33 bytes two.
        bool lf = false; // as the console's editor shows the page
    } cases[] = {
        /* 0 */ {Bytes({0x1B, 0x40, 0x0D, 0xFF}), true, u"1B 40 0D FF "},
        /* 1 */ {"a\r\nb\nc\rd", false, u"a\r\nb\r\nc\r\nd\r\n"},
        /* 2 */ {"a\r\n\r\n", false, u"a\r\n\r\n"},
        /* 3 */ {"", false, u""},
        /* 4 */ {"\xd6\xd0\xce\xc4", false, u"中文\r\n"},                 // the ANSI code page
        /* 5 */ {"\xEF\xBB\xBF\xE4\xB8\xAD", false, u"中\r\n"},           // UTF-8 with its mark
        /* 6 */ {"\xFF\xFE\x2D\x4E\x0A\x00", false, u"中\r\n"},           // UTF-16 little-endian
        /* 7 */ {"\xFE\xFF\x4E\x2D", false, u"中\r\n"},                   // UTF-16 big-endian
        /* 8 */ {Bytes({0xEF, 0xBB, 0xBF, 0x41}), true, u"EF BB BF 41 "}, // hexadecimal shows the mark too
        /* 9 */ {QByteArray(17, 'A'), true, u"41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 \r\n41 "},
        /* 10 */ {QByteArray(16, 'B'), true, u"42 42 42 42 42 42 42 42 42 42 42 42 42 42 42 42 ", true},
        /* 11 */
        {QByteArray(33, 'A'), true,
         u"41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 \n41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 "
         u"\n41 ",
         true},
        /* 12 */ {"a\r\nb", false, u"a\nb\n", true},
    };
    int row = 0;
    for (const auto& c : cases) {
        const QString path = dir.WriteFile(QStringLiteral("page%1.bin").arg(row), c.content);
        // The call without a third argument is kept apart so that the default line break, CR LF,
        // is tested as well as the one handed in.
        const LoadedPage page = c.lf ? LoadPageFile(path, c.hex, u"\n") : LoadPageFile(path, c.hex);
        EXPECT_TRUE(page.Ok()) << "row " << row;
        EXPECT_EQ(page.text, QString::fromUtf16(c.page)) << "row " << row;
        ++row;
    }
    // Read back, the lines of a large file give its bytes and its characters.
    QByteArray large(100000, '\0');
    // The pattern runs through byte values in a mixed order that does not repeat from line to
    // line: 0 gives 00, 1 gives 989 and so DD, 2 gives 1979 and so BB. The largest product, 99999
    // times 7919, still fits in an int.
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919) >> 3);
    const LoadedPage page = LoadPageFile(dir.WriteFile(QStringLiteral("large.bin"), large), true);
    // A break stands between lines and not after the last one, hence the minus one: 100000 bytes
    // fill 6250 lines exactly and have 6249 breaks.
    EXPECT_EQ(page.text.count(QStringLiteral("\r\n")), (large.size() - 1) / 16);
    const SendBytes sent = CreateSendByteArray(page.text);
    ASSERT_TRUE(sent.Ok()) << sent.ErrorText().toStdString();
    EXPECT_EQ(sent.bytes, large);
    // Latin-1 maps each byte to the character with the same code, so the page read back as
    // characters must equal the file read that way, zero bytes included.
    EXPECT_EQ(HexToText(TrimText(page.text)), QString::fromLatin1(large));

    const LoadedPage missing = LoadPageFile(dir.FilesDir() + QStringLiteral("missing.bin"), true);
    EXPECT_FALSE(missing.Ok());
    EXPECT_TRUE(missing.text.isEmpty());
}

// Lets a test replace the list of CPCL printers, which decides between the two forms of the code
// page command.
class CodePageCommandTest : public LinkFixture {
protected:
    void SetCpclList(const QByteArray& list)
    {
        // The file has to be written before the lists are loaded again, as the catalogue answers
        // from what it loaded and not from the file.
        dir.WriteFile(ModelCatalogue::ProtocolFile, "[Protocol]\nCPCL=" + list + "\n");
        catalogue.LoadCatalogueLists();
    }
};

// The two questions asked about a printer search the list differently. OffersCpclNames needs the
// comma after the name, while Command does without it. "T3" is found by both inside "XT3,", but
// "Pipit P2" stands last with no comma, so only Command takes it for a CPCL printer.
TEST_F(CodePageCommandTest, EscTOrTheCountryJob)
{
    UseCodePage ansi("windows-1252");
    SetCpclList("Crane C3,XT3,Pipit P2");
    const QByteArray header = Bytes({0x21, 0x20, 0x30, 0x20, 0x30, 0x20, 0x32, 0x30, 0x30, 0x20, 0x33, 0x30,
                                     0x30, 0x20, 0x31, 0x0D, 0x0A});
    // Guards the expected header itself, since a slip in the byte list above would otherwise look
    // like a fault in rows 5 to 7.
    ASSERT_EQ(header.size(), 17);
    const struct {
        const char* printer;
        const char* name;
        // Used only by the three-byte form, as its last byte. 300 is 0x12C and leaves 2C. The
        // country job carries the name instead, so the 16 of row 7 appears nowhere in its bytes.
        int number;
        bool cpclNames; // the list offered at show
        QByteArray bytes;
    } cases[] = {
        /* 0 */ {"Plover P58", "PC850(Multilingual)", 2, false, Bytes({0x1B, 0x74, 0x02})},
        /* 1 */ {"Plover P58", "WPC1252", 16, false, Bytes({0x1B, 0x74, 0x10})},
        /* 2 */ {"Plover P58", "Default", 0, false, Bytes({0x1B, 0x74, 0x00})},
        /* 3 */ {"Plover P58", "PC437(USA:Standard Europe)", 0, false, Bytes({0x1B, 0x74, 0x00})},
        /* 4 */ {"Plover P58", "X", 300, false, Bytes({0x1B, 0x74, 0x2C})}, // the low 8 bits
        /* 5 */ {"Crane C3", "CP850", 0, true, header + "COUNTRY CP850\r\n"},
        // The tail of a longer listed name is found both ways.
        /* 6 */ {"T3", "CP437", 0, true, header + "COUNTRY CP437\r\n"},
        // Last in a list without its comma: the default list, but the country job.
        /* 7 */ {"Pipit P2", "WPC1252", 16, false, header + "COUNTRY WPC1252\r\n"},
        // No printer selected: the empty name is in no list.
        /* 8 */ {"", "WPC1252", 16, false, Bytes({0x1B, 0x74, 0x10})},
    };
    int row = 0;
    for (const auto& c : cases) {
        const QString printer = QString::fromUtf8(c.printer);
        EXPECT_EQ(CodePageCommands::OffersCpclNames(catalogue, printer), c.cpclNames) << "row " << row;
        const AnsiCodePage::Encoded command =
            CodePageCommands::Command(catalogue, printer, QString::fromUtf8(c.name), c.number);
        EXPECT_TRUE(command.Ok()) << "row " << row;
        EXPECT_EQ(command.bytes, c.bytes) << "row " << row;
        ++row;
    }
}

// The test text exchanges over scripted libraries.
class TestTextExchange : public LinkFixture {
protected:
    // Brings the link to the state a test starts from: an active printer of the given kind, and a
    // TSPL printer that already has its handle. Call it before scripting results or counting
    // calls.
    void Select(ProtocolKind kind)
    {
        link.ActivePrinter.ProtocolKind = kind;
        link.ActivePrinter.LibraryModel = QStringLiteral("LM-X");
        link.ActivePrinter.PortString = QStringLiteral("NET,127.0.0.1");
        link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
        // Making the TSPL printer is itself a recorded call. Clearing the records afterwards lets
        // the tests compare complete call lists that begin with the exchange.
        for (LibraryKind library : {LibraryKind::Tspl, LibraryKind::Cpcl, LibraryKind::Esc})
            Fake(library).Clear();
    }
    UseCodePage ansi{"GBK"};
};

// ZPL has no library of its own here and goes through the ESC one. Each job must arrive as a
// single write, already encoded, between one open and one close.
TEST_F(TestTextExchange, PlainTextGoesThroughTheDispatchedLibraryInOneWrite)
{
    const struct {
        ProtocolKind kind;
        LibraryKind library;
        QByteArray job;
    } cases[] = {
        /* 0 */ {ProtocolKind::Esc, LibraryKind::Esc, "\xd6\xd0 A\n"},
        /* 1 */ {ProtocolKind::Cpcl, LibraryKind::Cpcl, "\xd6\xd0 A\r\n"},
        /* 2 */ {ProtocolKind::Zpl, LibraryKind::Esc, "^XA\r\n^FO0,0^AE^FD\xd6\xd0 A^FS\r\n^XZ\r\n"},
    };
    int row = 0;
    for (const auto& c : cases) {
        Select(c.kind);
        const TestTextResult result = PrintPlainTestText(link, QStringLiteral("中 A"));
        EXPECT_TRUE(result.Ok()) << "row " << row;
        EXPECT_EQ(Fake(c.library).Functions(),
                  (QStringList{"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtPortClose"}))
            << "row " << row;
        // The first call is the creation of the printer, and its text is the model of the active
        // selection, not the model given to the TSPL printer in Select.
        EXPECT_EQ(Fake(c.library).calls[0].text, QStringLiteral("LM-X")) << "row " << row;
        EXPECT_EQ(Fake(c.library).Writes(), QList<QByteArray>{c.job}) << "row " << row;
        ++row;
    }
}

// The port is opened before the text is looked at, so a blank or unencodable text still opens and
// closes it, with no write between. Only a failed open, row 2, ends without a close, as there is
// nothing to close.
TEST_F(TestTextExchange, EveryWayAPlainTextStopsClosesAnOpenPort)
{
    using Refusal = TestTextResult::Refusal;
    using Step = ExchangeStep;
    const struct {
        const char16_t* text;
        int openResult;
        int writeResult;
        // A refusal concerns the text and a step concerns the printer. No row has both, and a
        // refused text leaves the step at None and the code at 0.
        Refusal refusal;
        Step step;
        int code;
        QStringList functions;
        // In row 5 the failed write's -3 must outlast the close that follows it, so that the
        // reason for the failure is still there to be shown.
        int lastResult;
    } cases[] = {
        /* 0 */ {u"Hi",
                 0,
                 0,
                 Refusal::None,
                 Step::None,
                 0,
                 {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtPortClose"},
                 0},
        // "Already open" counts as open.
        /* 1 */
        {u"Hi",
         5,
         0,
         Refusal::None,
         Step::None,
         0,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtPortClose"},
         0},
        /* 2 */ {u"Hi", 7, 0, Refusal::None, Step::OpenPort, 7, {"PrtPrinterCreatorW", "PrtPortOpenW"}, 7},
        /* 3 */
        {u" \r\n ",
         0,
         0,
         Refusal::Blank,
         Step::None,
         0,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtPortClose"},
         0},
        /* 4 */
        {u"\ud55c",
         0,
         0,
         Refusal::Unencodable,
         Step::None,
         0,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtPortClose"},
         0},
        /* 5 */
        {u"Hi",
         0,
         -3,
         Refusal::None,
         Step::Write,
         -3,
         {"PrtPrinterCreatorW", "PrtPortOpenW", "PrtWriteData", "PrtPortClose"},
         -3},
    };
    int row = 0;
    for (const auto& c : cases) {
        Select(ProtocolKind::Esc);
        esc.Script(QStringLiteral("PrtPortOpenW"), {c.openResult});
        esc.Script(QStringLiteral("PrtWriteData"), {c.writeResult});
        const TestTextResult result = PrintPlainTestText(link, QString::fromUtf16(c.text));
        EXPECT_EQ(result.refusal, c.refusal) << "row " << row;
        EXPECT_EQ(result.outcome.step, c.step) << "row " << row;
        EXPECT_EQ(result.outcome.code, c.code) << "row " << row;
        EXPECT_EQ(esc.Functions(), c.functions) << "row " << row;
        EXPECT_EQ(link.ActivePrinter.LastResult, c.lastResult) << "row " << row;
        if (c.refusal == Refusal::Unencodable) {
            EXPECT_EQ(result.character, QStringLiteral("\ud55c")) << "row " << row;
        }
        // Rows 2 to 4 never reach the write and leave its scripted result unused. Clearing keeps
        // it from answering a call of the next row.
        esc.results.clear();
        ++row;
    }
}

TEST_F(TestTextExchange, LabelWritesEachCommandThroughTheTsplLibrary)
{
    Select(ProtocolKind::Tspl);
    const TestTextResult result =
        PrintLabelTestText(link, QStringLiteral("AB\r\n中文"), QStringLiteral("30"), QStringLiteral("30"));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(tspl.Writes(),
              (QList<QByteArray>{"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"3\",0,1,1,\"AB\"\r\n",
                                 "TEXT 10,64,\"3\",0,1,1,\"\xd6\xd0\xce\xc4\"\r\n", "PRINT 1\r\n"}));
    EXPECT_EQ(tspl.Count(QStringLiteral("PrtPrinterCreatorW")), 0); // the handle of the selection
    EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));
}

// A failed CLS stops the label at once and a failed PRINT is reported, but failures of SIZE and
// TEXT are passed over. In row 1 both middle writes give -3, and still all four are sent and the
// label counts as printed.
TEST_F(TestTextExchange, OnlyTheClsAndPrintWritesOfALabelAreChecked)
{
    const struct {
        QList<int> writeResults; // CLS, SIZE, TEXT, PRINT
        ExchangeStep step;
        // Counts attempted writes, the failing one included, so row 0 expects 1.
        int writes;
    } cases[] = {
        /* 0 */ {{-3}, ExchangeStep::Write, 1},
        /* 1 */ {{0, -3, -3, 0}, ExchangeStep::None, 4},
        /* 2 */ {{0, 0, 0, -4}, ExchangeStep::Write, 4},
    };
    int row = 0;
    for (const auto& c : cases) {
        Select(ProtocolKind::Tspl);
        tspl.Script(QStringLiteral("PrtWriteData"), c.writeResults);
        const TestTextResult result =
            PrintLabelTestText(link, QStringLiteral("X"), QStringLiteral("30"), QStringLiteral("30"));
        EXPECT_EQ(result.outcome.step, c.step) << "row " << row;
        EXPECT_EQ(tspl.Writes().size(), c.writes) << "row " << row;
        // The port is closed however the label ended.
        EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose")) << "row " << row;
        tspl.results.clear();
        ++row;
    }
}

} // namespace
