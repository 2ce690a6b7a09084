// Barcodes and 2D codes of every language, printed and read back from the picture
// by a barcode reader.
#include "BarcodeReader.h"
#include "EngineFixture.h"
#include "JobRenderer.h"

#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::Engine;
using vprinter::test::Hex;
using vprinter::test::ReadCode;

namespace {

// Puts a one-byte count before the data: "0123456" becomes 07 and the seven digits. The count is
// cast to a single byte, so the data must stay within 255 bytes; 256 would be announced as 0.
QByteArray withLength(const QByteArray& data)
{
    return QByteArray(1, static_cast<char>(data.size())) + data;
}

// GS ( k: store the data of a QR code (cn 49) or PDF417 (cn 48) and print it.
QByteArray escSymbol(char cn, const QByteArray& data)
{
    const int length = static_cast<int>(data.size()) + 3;
    QByteArray bytes = Hex("1d286b");
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    // The sum has to start with a QByteArray: a plain char plus "P0" would be pointer arithmetic,
    // not joined text.
    bytes += QByteArray(1, cn) + "P0" + data;
    // The print command carries no data, so its count is fixed at 3 (03 00): cn, Q and 0.
    bytes += Hex("1d286b0300") + QByteArray(1, cn) + "Q0";
    return bytes;
}

// GS Z n then ESC Z m n k dL dH data: the 2D code in one command.
QByteArray escZ(char type, char m, char n, char k, const QByteArray& data)
{
    // The parameters are appended as single characters, so those that are 0 still go out as bytes;
    // in a C string they would end it.
    QByteArray bytes = Hex("1d5a") + QByteArray(1, type) + Hex("1b5a") + m + n + k;
    // Here the count is of the data alone, low byte first: 21 characters are sent as 15 00.
    bytes += static_cast<char>(data.size() & 0xFF);
    bytes += static_cast<char>(data.size() >> 8);
    return bytes + data;
}

// One row of the table: the bytes go to an engine made for the family and language. The expected
// code is the reader's name for the format, a colon and the decoded text, so a row fails on the
// wrong symbology as well as on wrong contents.
struct SymbolCase {
    const char* what;
    const char* family;
    Language language;
    QByteArray bytes;
    QString code; // what the reader finds on the picture
};

// Must stay above symbolCases: objects of one source file are initialised in the order they are
// defined, and the rows copy these bytes while they are built.
const QByteArray escBarcode =
    Hex("1d6850") + Hex("1d7702") + Hex("1d4802"); // 80 dots, 2-dot modules, HRI below

// Expected texts hold what the bars carry, not always what was sent. UPC-A gets 11 digits and its
// check digit is worked out: 3 x 20 + 25 = 85, so 5. CODE39 loses its asterisks, the bytes 0c 22
// 38 in set C read as 123456, and _2D after ^FH is a hyphen. B0004 in the TSPL row counts four
// bytes, so the exclamation marks in a!b! are data. Literals are split after \x1e and \x1d where a
// hex digit follows, because the escape would swallow it.
const SymbolCase symbolCases[] = {
    {"ESC UPC-A", "Plover", Language::Esc, escBarcode + Hex("1d6b41") + withLength("01234567890") + "\n",
     "UPC-A:012345678905"},
    {"ESC UPC-E", "Plover", Language::Esc, escBarcode + Hex("1d6b42") + withLength("0123456") + "\n",
     "UPC-E:01234565"},
    {"ESC EAN13", "Plover", Language::Esc, escBarcode + Hex("1d6b43") + withLength("400638133393") + "\n",
     "EAN-13:4006381333931"},
    {"ESC EAN8 with its check digit", "Plover", Language::Esc,
     escBarcode + Hex("1d6b44") + withLength("96385074") + "\n", "EAN-8:96385074"},
    {"ESC CODE39, NUL-terminated form", "Plover", Language::Esc,
     escBarcode + Hex("1d6b04") + "*CODE-39*" + QByteArray(1, '\0') + "\n", "Code39:CODE-39"},
    {"ESC ITF", "Plover", Language::Esc, escBarcode + Hex("1d6b46") + withLength("12345678") + "\n",
     "ITF:12345678"},
    {"ESC CODABAR", "Plover", Language::Esc, escBarcode + Hex("1d6b47") + withLength("A40156B") + "\n",
     "Codabar:A40156B"},
    {"ESC CODE93", "Plover", Language::Esc, escBarcode + Hex("1d6b48") + withLength("CODE93") + "\n",
     "Code93:CODE93"},
    {"ESC CODE128 switching from set B to set C", "Plover", Language::Esc,
     escBarcode + Hex("1d6b49") + withLength(QByteArray("{BNo.{C") + Hex("0c2238")) + "\n",
     "Code128:No.123456"},
    {"ESC QR code", "Plover", Language::Esc,
     Hex("1d286b040031413200") + Hex("1d286b0300314306") + Hex("1d286b0300314531") +
         escSymbol('1', "https://example.com/r/42"),
     "QRCode:https://example.com/r/42"},
    {"ESC PDF417", "Dove", Language::Esc, Hex("1d286b0300304303") + escSymbol('0', "PDF417 on a receipt"),
     "PDF417:PDF417 on a receipt"},
    {"ESC MaxiCode in mode 4", "Plover", Language::Esc,
     Hex("1d286b0300324134") + escSymbol('2', "MaxiCode mode 4 on a receipt"),
     "MaxiCode:MaxiCode mode 4 on a receipt"},
    {"ESC MaxiCode in mode 2 (the power-on mode) with the carrier message's header", "Plover", Language::Esc,
     escSymbol('2', "[)>\x1e"
                    "01\x1d"
                    "96152382802\x1d"
                    "840\x1d"
                    "001\x1d"
                    "1Z00004951\x1dUPSN"),
     "MaxiCode:[)>\x1e"
     "01\x1d"
     "96152382802\x1d"
     "840\x1d"
     "001\x1d"
     "1Z00004951\x1dUPSN"},
    {"ESC MaxiCode in mode 3 with a letter-and-digit postal code", "Plover", Language::Esc,
     Hex("1d286b0300324133") + escSymbol('2', "K1A0B1\x1d"
                                              "124\x1d"
                                              "999\x1d"
                                              "parcel 7"),
     "MaxiCode:K1A0B1\x1d"
     "124\x1d"
     "999\x1d"
     "parcel 7"},
    {"ESC Z QR code after GS Z 2", "Plover", Language::Esc, escZ(2, 0, 'M', 5, "https://example.com/z"),
     "QRCode:https://example.com/z"},
    {"ESC Z PDF417 after GS Z 0", "Dove", Language::Esc, escZ(0, 0, 2, 3, "ESC Z PDF417"),
     "PDF417:ESC Z PDF417"},
    {"ESC Z Data Matrix after GS Z 1", "Plover", Language::Esc, escZ(1, 0, 0, 4, "ESC Z matrix"),
     "DataMatrix:ESC Z matrix"},
    {"TSPL CODE128 with digits below", "Egret", Language::Tspl,
     "SIZE 60 mm,30 mm\r\nCLS\r\nBARCODE 20,20,\"128\",80,2,0,2,4,\"TSPL-128\"\r\nPRINT 1\r\n",
     "Code128:TSPL-128"},
    {"TSPL EAN13 turned a quarter", "Egret", Language::Tspl,
     "SIZE 60 mm,60 mm\r\nCLS\r\nBARCODE 300,20,\"EAN13\",80,1,90,3,3,\"590123412345\"\r\nPRINT 1\r\n",
     "EAN-13:5901234123457"},
    {"TSPL CODE39 with wide bars three times the narrow", "Egret", Language::Tspl,
     "SIZE 80 mm,30 mm\r\nCLS\r\nBARCODE 10,10,\"39\",60,0,0,2,6,\"ABC123\"\r\nPRINT 1\r\n", "Code39:ABC123"},
    {"TSPL QR code", "Egret", Language::Tspl,
     "SIZE 40 mm,40 mm\r\nCLS\r\nQRCODE 20,20,M,6,A,0,\"label 0042\"\r\nPRINT 1\r\n", "QRCode:label 0042"},
    {"TSPL QR code in manual mode: the mode character is no data", "Egret", Language::Tspl,
     "SIZE 40 mm,40 mm\r\nCLS\r\nQRCODE 20,20,M,6,M,0,\"N123456\"\r\nPRINT 1\r\n", "QRCode:123456"},
    {"TSPL QR code in manual mode with numeric, text and counted bytes", "Egret", Language::Tspl,
     "SIZE 40 mm,40 mm\r\nCLS\r\nQRCODE 20,20,M,6,M,0,\"N0042!AABC!B0004a!b!\"\r\nPRINT 1\r\n",
     "QRCode:0042ABCa!b!"},
    {"CPCL BARCODE 128", "Crane", Language::Cpcl,
     "! 0 200 200 200 1\r\nBARCODE 128 2 1 60 20 40 CPCL-128\r\nPRINT\r\n", "Code128:CPCL-128"},
    {"CPCL VBARCODE 39", "Crane", Language::Cpcl,
     "! 0 200 200 400 1\r\nVBARCODE 39 2 1 50 40 380 V39\r\nPRINT\r\n", "Code39:V39"},
    {"CPCL B QR block", "Crane", Language::Cpcl,
     "! 0 200 200 300 1\r\nB QR 30 30 M 2 U 6\r\nMA,QR from CPCL\r\nENDQR\r\nPRINT\r\n",
     "QRCode:QR from CPCL"},
    {"ZPL ^BC", "Kite", Language::Zpl, "^XA^BY2^FO40,40^BCN,80,Y,N^FDZPL-128^FS^XZ", "Code128:ZPL-128"},
    {"ZPL ^BC turned right", "Kite", Language::Zpl, "^XA^BY2^FO40,40^BCR,80^FDTURNED^FS^XZ",
     "Code128:TURNED"},
    {"ZPL ^B3", "Kite", Language::Zpl, "^XA^BY2,3^FO40,40^B3N,N,80,Y^FDZ39^FS^XZ", "Code39:Z39"},
    {"ZPL ^BE", "Kite", Language::Zpl, "^XA^BY3^FO40,40^BEN,80^FD400638133393^FS^XZ", "EAN-13:4006381333931"},
    {"ZPL ^BQ", "Kite", Language::Zpl, "^XA^FO40,40^BQN,2,5^FDQA,ZPL QR^FS^XZ", "QRCode:ZPL QR"},
    {"ZPL ^B7", "Kite", Language::Zpl, "^XA^BY2^FO40,40^B7N,8,3,5^FDZPL PDF417^FS^XZ", "PDF417:ZPL PDF417"},
    {"ZPL ^BX", "Kite", Language::Zpl, "^XA^FO40,40^BXN,6,200^FDZPL matrix^FS^XZ", "DataMatrix:ZPL matrix"},
    {"ZPL ^FH escapes in the data", "Kite", Language::Zpl, "^XA^BY2^FO40,40^BCN,80^FH^FDA_2DB^FS^XZ",
     "Code128:A-B"},
};

// Checks the whole way from command bytes to picture: the job is rendered and the reader has to
// find the code without being told what to look for.
TEST(Symbols, EveryBarcodeAndCodePrintedIsReadBackAsTheDataSent)
{
    for (int row = 0; row < static_cast<int>(std::size(symbolCases)); ++row) {
        const SymbolCase& c = symbolCases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.what);
        // A new engine for each row, so that no settings sent by one row can affect the next.
        Engine engine(c.family, c.language);
        engine.Send(c.bytes);
        engine.Reconnect();
        // ASSERT, not EXPECT, because first() below needs a job in the list. A failure here ends
        // the whole test, so later rows are not run.
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const PrintJob& job = engine.State().jobs.first();
        EXPECT_EQ(ReadCode(RenderJob(job)), c.code);
        // Nothing sent may end up in raw; when something does, the failure message shows those
        // bytes in hex.
        EXPECT_EQ(engine.State().raw.Total(), 0) << engine.State().raw.Bytes().toHex(' ').toStdString();
    }
}

// Looks at the job's stored image and texts instead of a rendered picture, so widths and heights
// can be compared to the dot.
TEST(Symbols, BarsHaveTheModuleWidthAndHeightAskedForWithTheDigitsWhereAsked)
{
    // The row without settings pins the values in force when no command has been sent: 3 dots per
    // module and a height of 162. In the other rows 1d77 sets the module, 1d68 the height (28 hex
    // is 40) and 1d48 the digits: 1 above, 3 on both sides.
    const struct {
        const char* what;
        QByteArray settings;
        int module;
        int height;
        bool above;
        bool below;
    } cases[] = {
        {"defaults", {}, 3, 162, false, false},
        {"1-dot modules, 40 high, digits above", Hex("1d7701") + Hex("1d6828") + Hex("1d4801"), 1, 40, true,
         false},
        {"4-dot modules, digits above and below", Hex("1d7704") + Hex("1d4803"), 4, 162, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine("Dove");
        // The count is 4 because the prefix {B is part of the data sent, although only A and B
        // become characters of the barcode.
        engine.Send(c.settings + Hex("1d6b49") + withLength("{BAB") + "\n");
        engine.Reconnect();
        const PrintJob& job = engine.State().jobs.first();
        ASSERT_EQ(job.images.size(), 1);
        // The 57 modules worked out below make 171 dots at 3 dots per module and 228 at 4.
        const JobImage& bars = job.images.first();
        // CODE128 of two characters: start, 2 data, check, stop = 5 x 11 + 2 modules.
        EXPECT_EQ(bars.Width(), 57 * c.module);
        EXPECT_EQ(bars.Height(), c.height);
        // The digits are text items of their own, one for each place asked for, so the defaults
        // must give none and the last row two.
        EXPECT_EQ(job.texts.size(), (c.above ? 1 : 0) + (c.below ? 1 : 0));
        for (const JobText& text : job.texts) {
            EXPECT_EQ(text.text, "AB");
            // A text may not start within the bars: with bars at y 100 and 40 high, a text at 139
            // fails and one at 140 passes.
            EXPECT_TRUE(text.y < bars.y || text.y >= bars.y + bars.Height());
        }
    }
}

// Three refused codes are followed by a line of text. The text has to come out as the only job,
// which shows that the refused data was consumed and not printed as characters. The second code is
// wrong only in its last digit: 400638133393 has the check digit 1, not 2.
TEST(Symbols, DataASymbologyCannotCarryPrintsNothing)
{
    Engine engine("Plover");
    // Letters in EAN-13, a wrong check digit, a MaxiCode in mode 2 without a carrier message.
    engine.Send(Hex("1d6b43") + withLength("12AB") + Hex("1d6b43") + withLength("4006381333932") +
                escSymbol('2', "no postal code") + "after the codes\n");
    engine.Reconnect();
    ASSERT_EQ(engine.State().jobs.size(), 1); // the line of text
    // The job exists because of the text, so the absence of images is what shows that no code was
    // drawn.
    EXPECT_TRUE(engine.State().jobs.first().images.isEmpty());
}

} // namespace
