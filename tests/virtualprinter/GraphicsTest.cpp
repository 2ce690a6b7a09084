// Pictures of every language's image commands, compared with what was sent dot for
// dot; text modes and positions of receipts.
#include "DarkPixels.h"
#include "EngineFixture.h"
#include "JobRenderer.h"
#include "ReceiptComposer.h"

#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::DarkPixels;
using vprinter::test::Engine;
using vprinter::test::Hex;

namespace {

// A 16 x 8 picture without symmetry, so that a turned, mirrored or shifted copy
// does not match.
constexpr int W = 16;
// The sizes also stand as plain numbers in the commands below, such as 2 bytes a row, 8 rows and
// 16 bytes in all, so changing W or H means changing those too. Eight rows also let one byte hold
// a whole column.
constexpr int H = 8;
// True where the picture is black. In row 0 the columns 0, 3, 5, 7, 10, 12 and 14 are black, which
// packs into the bytes 95 2A.
bool dot(int x, int y)
{
    return (x * 3 + y * 5) % 7 < 3 || (x == 0 && y == 0);
}

// Packs the picture row by row from the top, two bytes a row with the leftmost dot in the high
// bit. zeroPrints flips each byte for commands in which a 0 bit is a black dot: row 0 then goes
// out as 6A D5 instead of 95 2A.
QByteArray rows(bool zeroPrints = false)
{
    QByteArray bytes;
    for (int y = 0; y < H; ++y) {
        for (int xb = 0; xb < W / 8; ++xb) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= dot(xb * 8 + bit, y) ? (0x80 >> bit) : 0;
            bytes += static_cast<char>(zeroPrints ? ~byte : byte);
        }
    }
    return bytes;
}

// Columns of bytesPerColumn bytes, top dot in the high bit of the first byte.
QByteArray columns(int bytesPerColumn)
{
    // Dots below the picture's eight rows are left white. With 3 bytes a column the picture
    // therefore takes the top 8 of 24 dots, the other two bytes are zero, and the whole comes to
    // 48 bytes.
    QByteArray bytes;
    for (int x = 0; x < W; ++x) {
        for (int b = 0; b < bytesPerColumn; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= (b * 8 + bit < H && dot(x, b * 8 + bit)) ? (0x80 >> bit) : 0;
            bytes += static_cast<char>(byte);
        }
    }
    return bytes;
}

// Two bytes, low byte first, for values from 0 to 65535: 16 becomes 10 00 and 300 becomes 2C 01.
QByteArray le16(int value)
{
    return QByteArray(1, static_cast<char>(value & 0xFF)) + static_cast<char>(value >> 8);
}

// The ZPL compression of hexadecimal rows: runs of one digit as a count letter and
// the digit, a row of zeros to its end as ',', a row like the one above as ':'.
QByteArray zplCompressed(const QByteArray& bytes)
{
    // Works on the four hexadecimal digits of each row, so a run is at most 4 long and the count
    // letters stay between H for 2 and J for 4. A row FFF0 comes out as "IF,".
    QByteArray out;
    QByteArray previous;
    for (int y = 0; y < H; ++y) {
        const QByteArray row = bytes.mid(y * (W / 8), W / 8).toHex().toUpper();
        // The first row is compared with an empty array and so cannot turn into ':', which would
        // have no row above to repeat.
        if (row == previous) {
            out += ':';
            continue;
        }
        previous = row;
        QByteArray trimmed = row;
        // Only zeros at the end of the row go, as the comma stands for "zeros from here on". A row
        // of zeros is trimmed to nothing, skips the loop below and leaves just the comma.
        while (trimmed.endsWith('0'))
            trimmed.chop(1);
        for (qsizetype i = 0; i < trimmed.size();) {
            qsizetype run = 1;
            while (i + run < trimmed.size() && trimmed[i + run] == trimmed[i])
                ++run;
            // A single digit is written without a count. For a run of two, 'G' + 1 gives 'H', and
            // the digit follows once.
            if (run > 1)
                out += static_cast<char>('G' + run - 1);
            out += trimmed[i];
            i += run;
        }
        if (trimmed.size() < row.size())
            out += ',';
    }
    return out;
}

// CRC with polynomial 1021, high bit first, starting from 0 and with no final change. An empty
// input gives 0, and the single byte 01 gives 1021, as its bit reaches the top only on the eighth
// shift.
quint16 crc16(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return crc;
}

// Builds the data part of a ^GF field: a mark for the encoding, the Base64 text, a colon and four
// hexadecimal digits of CRC. With damaged set the data stays whole and only the CRC is wrong, so a
// graphic that goes missing was refused for its CRC alone.
QByteArray zplEncoded(bool compressed, bool damaged = false)
{
    QByteArray data = rows();
    if (compressed)
        data = qCompress(data).mid(4); // the zlib stream without Qt's length prefix
    // The CRC is taken over this Base64 text and not over the bytes it stands for.
    const QByteArray text = data.toBase64();
    // The cast wraps FFFF + 1 to 0000, so a damaged CRC still fits four digits and still differs
    // from the right one.
    const quint16 crc = static_cast<quint16>(crc16(text) + (damaged ? 1 : 0));
    // Small values are filled up with zeros, 2A to "002a", to keep the field four digits long.
    return (compressed ? ":Z64:" : ":B64:") + text + ':' + QByteArray::number(crc, 16).rightJustified(4, '0');
}

// One way to send the test picture. The printer speaks its family's own language, and all pieces
// go over one connection, so a command or its data may be split between them.
struct PictureCase {
    const char* what;
    const char* family;
    // Where a command only stores the picture, the piece after it prints it.
    QList<QByteArray> pieces; // sent one after the other
    QPoint at;                // where the picture's top left dot lands
};

// A receipt line is 30 dots high and ESC * pictures stand at its foot, so a 24-dot column starts
// at 6 and an 8-dot one at 22. Centring 16 dots on 384 gives 184. The length 10 + 16 in the raster
// commands counts ten parameter bytes and the 16 bytes of the picture. In the last case 64 bytes
// at 2 a row declare 32 rows, of which 16 bytes fill 8.
const PictureCase pictureCases[] = {
    {"ESC GS v 0 in three pieces",
     "Plover",
     {Hex("1d763000") + le16(2) + le16(H) + rows().left(5), rows().mid(5, 6), rows().mid(11) + "\n"},
     {0, 0}},
    {"ESC * 24-dot double density, at the bottom of its line",
     "Plover",
     {Hex("1b2a21") + le16(W) + columns(3) + "\n"},
     {0, 30 - 24}},
    {"ESC * 8-dot double density", "Plover", {Hex("1b2a01") + le16(W) + columns(1) + "\n"}, {0, 30 - 8}},
    {"ESC GS ( L raster stored and printed",
     "Plover",
     {Hex("1d284c") + le16(10 + 16) + Hex("307030010131") + le16(W) + le16(H) + rows(),
      Hex("1d284c02003032")},
     {0, 0}},
    {"ESC GS 8 L with a 32-bit length",
     "Plover",
     {Hex("1d384c") + le16(10 + 16) + le16(0) + Hex("307030010131") + le16(W) + le16(H) + rows(),
      Hex("1d284c02003032")},
     {0, 0}},
    {"ESC GS * defined, GS / printed", "Plover", {Hex("1d2a0201") + columns(1), Hex("1d2f00")}, {0, 0}},
    {"ESC FS q stored, FS p printed",
     "Plover",
     {Hex("1c710102000100") + columns(1), Hex("1c700100")},
     {0, 0}},
    {"ESC centred raster",
     "Plover",
     {Hex("1b6101") + Hex("1d763000") + le16(2) + le16(H) + rows()},
     {184, 0}},
    {"TSPL BITMAP, 0 prints",
     "Egret",
     {"SIZE 30 mm,20 mm\r\nCLS\r\nBITMAP 10,20,2,8,0,", rows(true) + "\r\nPRINT 1\r\n"},
     {10, 20}},
    {"CPCL EG", "Crane", {"! 0 200 200 100 1\r\nEG 2 8 10 20 " + rows().toHex() + "\r\nPRINT\r\n"}, {10, 20}},
    {"CPCL CG, binary with line ends in it",
     "Crane",
     {"! 0 200 200 100 1\r\nCG 2 8 10 20 " + rows() + "\r\nPRINT\r\n"},
     {10, 20}},
    {"ZPL ^GFA hexadecimal", "Kite", {"^XA^FO10,20^GFA,16,16,2," + rows().toHex() + "^FS^XZ"}, {10, 20}},
    {"ZPL ^GFA compressed",
     "Kite",
     {"^XA^FO10,20^GFA,16,16,2," + zplCompressed(rows()) + "^FS^XZ"},
     {10, 20}},
    {"ZPL ^GFA :B64:", "Kite", {"^XA^FO10,20^GFA,16,16,2," + zplEncoded(false) + "^FS^XZ"}, {10, 20}},
    {"ZPL ^GFA :Z64:", "Kite", {"^XA^FO10,20^GFA,16,16,2," + zplEncoded(true) + "^FS^XZ"}, {10, 20}},
    {"ZPL ^GFB binary with carets in it",
     "Kite",
     {"^XA^FO10,20^GFB,16,16,2," + QByteArray(rows()).replace(0, 1, "^") + "^FS^XZ"},
     {10, 20}},
    {"ZPL ^GFB declaring 32 rows and sending 8: the rest is blank",
     "Kite",
     {"^XA^FO10,20^GFB,16,64,2," + rows() + "^FS^XZ"},
     {10, 20}},
};

// Sends each case to a new printer and checks its job twice: dot by dot at the expected place,
// then by the count of all dark dots, which would show a second copy or stray dots elsewhere.
TEST(Pictures, EveryImageCommandPrintsThePictureDotForDot)
{
    for (int row = 0; row < static_cast<int>(std::size(pictureCases)); ++row) {
        const PictureCase& c = pictureCases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.what);
        Engine engine(c.family);
        for (const QByteArray& piece : c.pieces)
            engine.Send(piece);
        // The receipt cases send no cut, so it takes the end of the connection to close their
        // receipt and make it a job.
        engine.Reconnect();
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const QImage picture = RenderJob(engine.State().jobs.first());
        // ^GFB's first byte was replaced by a caret (0x5E) above.
        const auto expected = [&](int x, int y) {
            // The case is found by the word "carets" in its description, so that word has to stay
            // there. 5E is 01011110, which makes dots 1, 3, 4, 5 and 6 of the first row black.
            if (QByteArray(c.what).contains("carets") && y == 0 && x < 8)
                return ((0x5E >> (7 - x)) & 1) != 0;
            return dot(x, y);
        };
        // Counted from the expected picture and not from the printed one, so that the total below
        // is an independent figure.
        int expectedDark = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const bool dark = qGray(picture.pixel(c.at.x() + x, c.at.y() + y)) < 128;
                EXPECT_EQ(dark, expected(x, y)) << "dot " << x << "," << y;
                expectedDark += expected(x, y) ? 1 : 0;
            }
        }
        // Also covers blank parts that were sent or declared: the lower 16 dots of the 24-dot
        // columns and the 24 missing rows of the last ^GFB case must stay white.
        EXPECT_EQ(DarkPixels(picture, picture.rect()), expectedDark) << "something else was printed";
        // Picture bytes that fell out of their command, for instance after a wrong length or at
        // the edge between two pieces, would be counted here.
        EXPECT_EQ(engine.State().raw.Total(), 0) << engine.State().raw.Bytes().toHex(' ').toStdString();
    }
}

// The box after the graphic shows that only the graphic is dropped and the rest of the format
// still prints. At 8 x 8 dots with a border of 8 it is solid, which makes the 64 dots.
TEST(Pictures, AZ64GraphicWithAWrongCrcIsDropped)
{
    Engine engine("Kite");
    engine.Send("^XA^FO10,20^GFA,16,16,2," + zplEncoded(true, true) + "^FS^FO0,0^GB8,8,8^FS^XZ");
    const QImage picture = RenderJob(engine.State().jobs.first());
    EXPECT_EQ(DarkPixels(picture, picture.rect()), 64); // the box only
}

// Each case draws a bar over columns 0 to 39 and inverts columns 20 to 39, so black turns to white
// there and the left 20 x 20 dots remain. The CPCL lines name their first and last column, which
// is why 0 to 39 makes 40 dots.
TEST(Pictures, ReversedFieldsAndInverseLinesFlipWhatLiesBelow)
{
    const struct {
        const char* what;
        const char* family;
        QByteArray bytes;
        QRect black; // every dot inside is black, every dot outside white
    } cases[] = {
        // A 40 x 20 black bar, then a reversed 20 x 20 over its right half.
        {"ZPL ^FR", "Kite", "^XA^FO0,0^GB40,20,20^FS^FO20,0^FR^GB20,20,20^FS^LL40^XZ", QRect(0, 0, 20, 20)},
        {"TSPL REVERSE", "Egret",
         "SIZE 10 mm,5 mm\r\nCLS\r\nBAR 0,0,40,20\r\nREVERSE 20,0,20,20\r\nPRINT 1\r\n", QRect(0, 0, 20, 20)},
        {"CPCL INVERSE-LINE", "Crane",
         "! 0 200 200 40 1\r\nLINE 0 0 39 0 20\r\nINVERSE-LINE 20 0 39 0 20\r\nPRINT\r\n",
         QRect(0, 0, 20, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(c.family);
        engine.Send(c.bytes);
        // No Reconnect is needed: ^XZ and PRINT finish a label while the connection is still open.
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const QImage picture = RenderJob(engine.State().jobs.first());
        // The two counts work together. The first says all 400 dots of the square are black, and
        // the second, over the whole picture, that no others are.
        EXPECT_EQ(DarkPixels(picture, c.black), c.black.width() * c.black.height());
        EXPECT_EQ(DarkPixels(picture, picture.rect()), c.black.width() * c.black.height());
    }
}

// ^GC, ^GE and ^GD draw within their box: the ring's dots lie on it and none at its
// centre, a filled circle covers its centre, and a diagonal runs from corner to corner
// the way its orientation says.
TEST(Pictures, ZplCirclesEllipsesAndDiagonalsAreDrawnInTheirBox)
{
    // The box of ^GC100 at 20,20 covers dots 20 to 119 with its centre at 70. A border of 4 fills
    // 20 to 23 and 116 to 119 on the axes, so 22 and 117 lie on the ring, while 21,21 is a corner
    // of the box that the circle does not reach. A border of 50 equals the radius and fills the
    // circle. The ellipse is 200 x 80, so its centre is 120,60.
    const struct {
        const char* what;
        QByteArray format;
        QList<QPoint> black;
        QList<QPoint> white;
    } cases[] = {
        {"^GC ring", "^FO20,20^GC100,4^FS", {{22, 70}, {70, 22}, {117, 70}, {70, 117}}, {{70, 70}, {21, 21}}},
        {"^GC filled", "^FO20,20^GC100,50^FS", {{70, 70}, {22, 70}}, {{21, 21}, {118, 118}}},
        {"^GE ellipse", "^FO20,20^GE200,80,3^FS", {{21, 60}, {120, 21}, {218, 60}}, {{120, 60}, {21, 21}}},
        {"^GD rising",
         "^FO20,20^GD100,100,6,B,R^FS",
         {{23, 118}, {70, 70}, {117, 21}},
         {{23, 21}, {117, 118}}},
        {"^GD falling",
         "^FO20,20^GD100,100,6,B,L^FS",
         {{23, 21}, {70, 70}, {117, 118}},
         {{23, 118}, {117, 21}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine("Kite");
        engine.Send("^XA^LL200" + c.format + "^XZ");
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const QImage picture = RenderJob(engine.State().jobs.first());
        // A one-dot rectangle makes DarkPixels a test of a single dot. A point outside the picture
        // counts as 0, so a picture that came out too small fails here instead of being read past
        // its edge.
        for (const QPoint& p : c.black)
            EXPECT_EQ(DarkPixels(picture, QRect(p, QSize(1, 1))), 1) << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(DarkPixels(picture, QRect(p, QSize(1, 1))), 0) << p.x() << "," << p.y();
        // This is the strip above the box, rows 0 to 19.
        EXPECT_EQ(DarkPixels(picture, QRect(0, 0, picture.width(), 20)), 0) << "drawn outside its box";
    }
}

// Characters are 12 x 24 dots at the foot of a 30-dot line, so upright text has its top at 30 - 24
// = 6, and the 384-dot paper holds 32 columns.
TEST(ReceiptLayout, ModesAndPositionsPlaceEachRunWhereThePrinterWould)
{
    // The numbers follow from the bytes, low byte first. 3C 00 is 60 dots from the left. 14 00 is
    // 20 dots on from the end of "AB", 24 + 20 = 44. A print area of 50 00 is 80 dots, so two
    // characters set to the right start at 56. Tabs at columns 3 and 6 are dots 36 and 72, and the
    // default stop at column 8 is dot 96. Of 33 characters the last one starts the next line at 30
    // + 6 = 36.
    const struct {
        const char* what;
        QByteArray bytes;
        QList<QPoint> at; // each text run's anchor, in printing order
        // In degrees, the same for each run of a case. The anchor is the corner where the text
        // begins and turns with it: upside down it is the bottom right of the line, 384,30. Turned
        // a quarter, "A" is 24 dots wide and 12 high, so its anchor is the top right corner at
        // 24,18.
        int rotation;
    } cases[] = {
        {"ESC $ absolute position", Hex("1b243c00") + "A\n", {{60, 6}}, 0},
        {"ESC \\ relative position after text", "AB" + Hex("1b5c1400") + "C\n", {{0, 6}, {44, 6}}, 0},
        {"GS L left margin", Hex("1d4c2000") + "A\n", {{32, 6}}, 0},
        {"GS W print area, right aligned", Hex("1d575000") + Hex("1b6102") + "AB\n", {{80 - 24, 6}}, 0},
        {"ESC D tab stops", Hex("1b4403060000") + "A\tB\tC\n", {{0, 6}, {36, 6}, {72, 6}}, 0},
        {"HT with the default stops every 8 columns", "A\tB\n", {{0, 6}, {96, 6}}, 0},
        {"ESC { upside down", Hex("1b7b01") + "AB\n", {{384, 30}}, 180},
        {"ESC V turned a quarter", Hex("1b5601") + "A\n", {{24, 30 - 12}}, 90},
        {"a full line goes on in the next", QByteArray(33, 'x') + "\n", {{0, 6}, {0, 36}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine("Plover");
        engine.Send(c.bytes);
        engine.Reconnect();
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const QList<JobText>& texts = engine.State().jobs.first().texts;
        // Must stop the test on a mismatch, as the loop uses one index for both lists.
        ASSERT_EQ(texts.size(), c.at.size());
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(QPoint(texts[i].x, texts[i].y), c.at[i])
                << "run " << i << " " << texts[i].text.toStdString();
            EXPECT_EQ(texts[i].rotation, c.rotation);
        }
    }
}

// Checks the print by amount and not by shape: mostly black for the ground, but not all black,
// since the letters have to show in white.
TEST(ReceiptLayout, ReverseModePrintsWhiteCharactersInBlackCells)
{
    Engine engine("Plover");
    engine.Send(Hex("1d4201") + "AB\n");
    engine.Reconnect();
    const QImage picture = RenderJob(engine.State().jobs.first());
    // Two cells of 12 x 24 dots side by side, below the six free dots at the top of the line.
    const QRect cells(0, 6, 24, 24);
    EXPECT_GT(DarkPixels(picture, cells), 24 * 24 / 2);
    EXPECT_LT(DarkPixels(picture, cells), 24 * 24);
    // Equal counts mean the black ends at the cells and does not fill the rest of the line.
    EXPECT_EQ(DarkPixels(picture, picture.rect()), DarkPixels(picture, cells));
}

// Switches on a code page, double size and centring, then resets with ESC @ and prints. The byte
// E9 tells the code page apart: it is é in table 16 and Θ in table 0.
TEST(ReceiptLayout, EscAtResetsModesAndTheCodePageToThePowerOnTable)
{
    const struct {
        const char* family;
        QString text;
    } cases[] = {
        {"Robin", QString::fromUtf8("cafΘ")},  // no code page setting: back to table 0
        {"Plover", QString::fromUtf8("café")}, // ESC t is kept as the power-on setting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        Engine engine(c.family);
        // The order matters, as ESC @ must come after the three settings and before the text. Had
        // size and centring stayed on, the four characters would be 24 x 48 dots each and start at
        // (384 - 96) / 2 = 144 instead of 0.
        engine.Send(Hex("1b7410") + Hex("1b2130") + Hex("1b6101") + Hex("1b40") + "caf\xE9\n");
        engine.Reconnect();
        const JobText& text = engine.State().jobs.first().texts.first();
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.charWidth, 12);
        EXPECT_EQ(text.charHeight, 24);
        EXPECT_EQ(text.x, 0);
    }
}

// The first two forms cut at once, so the receipt keeps its one line of 30 dots. The other two
// carry a feed in dots as their last byte: 28 is 40 and gives 70, 14 is 20 and gives 50.
TEST(ReceiptLayout, CutFormsEndTheReceiptAfterTheirFeed)
{
    const struct {
        QByteArray cut;
        int height; // of the receipt with one 30-dot line
    } cases[] = {{Hex("1d5600"), 30}, {Hex("1d5631"), 30}, {Hex("1d564128"), 70}, {Hex("1d564214"), 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut.toHex().toStdString());
        Engine engine("Plover");
        // "B" belongs to the next receipt. Nothing ends that one, as there is no second cut and no
        // Reconnect, so one job is expected and "A" is its only line.
        engine.Send("A\n" + c.cut + "B\n");
        ASSERT_EQ(engine.State().jobs.size(), 1);
        EXPECT_EQ(engine.State().jobs.first().heightDots, c.height);
        EXPECT_EQ(engine.State().jobs.first().Lines(), QStringList{"A"});
    }
}

// ^FO names the top left corner of the space the text takes, also when it is turned, so all bounds
// start at 10,20.
TEST(ZplFields, TextsAreScaledTurnedWrappedAndEscaped)
{
    const struct {
        const char* what;
        QByteArray field;
        QStringList lines;
        // Height comes before width in ^A: 60,40 makes "Big" 3 x 40 = 120 wide and 60 high. A
        // quarter turn swaps the two, so one 30 x 20 character takes 30 dots across and 20 down.
        // In the ^FB case 60 dots hold six characters of 10, too few for "one two", and the limit
        // of three lines leaves "four" out. In the ^FH case _41 is "A" and _5F the underscore
        // itself, four characters in all.
        QRect bounds; // of the first text
        int rotation;
    } cases[] = {
        {"^AE of 60 x 40 dots", "^FO10,20^AEN,60,40^FDBig^FS", {"Big"}, QRect(10, 20, 120, 60), 0},
        {"^ADR turned right", "^FO10,20^ADR,30,20^FDR^FS", {"R"}, QRect(10, 20, 30, 20), 90},
        {"^ADI upside down", "^FO10,20^ADI,30,20^FDI^FS", {"I"}, QRect(10, 20, 20, 30), 180},
        {"^FWB for every field", "^FWB^FO10,20^AD,30,20^FDB^FS", {"B"}, QRect(10, 20, 30, 20), 270},
        {"^FB wraps words at its width",
         "^FO10,20^ADN,20,10^FB60,3^FDone two three four^FS",
         {"one", "two", "three"},
         QRect(10, 20, 30, 20),
         0},
        {"^FH hexadecimal escapes",
         "^FO10,20^ADN,20,10^FH^FDa_41_5Fz^FS",
         {"aA_z"},
         QRect(10, 20, 40, 20),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine("Kite");
        engine.Send("^XA" + c.field + "^XZ");
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const PrintJob& label = engine.State().jobs.first();
        EXPECT_EQ(label.Lines(), c.lines);
        // first() may not be called on an empty list, so the test stops here if the field printed
        // nothing.
        ASSERT_FALSE(label.texts.isEmpty());
        EXPECT_EQ(label.texts.first().Bounds(), c.bounds);
        EXPECT_EQ(label.texts.first().rotation, c.rotation);
    }
}

// Font 0 is the scalable proportional font: a line takes the room of its own letters.
TEST(ZplFields, FontZeroIsProportionalAndScaledToTheRequestedCell)
{
    // Prints the fields on a label of 832 x 200 dots. The result refers to the job inside the
    // engine, so it may be used only while that engine exists, which is why the engine is passed
    // in.
    const auto label = [](Engine& engine, const QByteArray& fields) -> const PrintJob& {
        engine.Send("^XA^PW832^LL200" + fields + "^XZ");
        return engine.State().jobs.last();
    };
    // Width in dots of the first text, or -1 if there is none. A new engine for each call keeps
    // settings such as ^CF from reaching the next measurement, and it lives until the width has
    // been read.
    const auto length = [&](const QByteArray& fields) {
        Engine engine("Kite");
        const PrintJob& job = label(engine, fields);
        return job.texts.isEmpty() ? -1 : job.texts.first().Bounds().width();
    };

    // 21 characters of 40 x 40 dots fit a 104 mm label, the ink inside the text's bounds.
    {
        Engine engine("Kite");
        const PrintJob& job = label(engine, "^FO0,20^A0N,40,40^FDOrder 4711 SHIP TODAY^FS");
        ASSERT_EQ(job.Lines(), QStringList{"Order 4711 SHIP TODAY"});
        const QRect bounds = job.texts.first().Bounds();
        EXPECT_EQ(bounds.topLeft(), QPoint(0, 20));
        EXPECT_EQ(bounds.height(), 40);
        // right() is the last column inside the bounds, so on an 832-dot label it may be 831 at
        // most.
        EXPECT_LT(bounds.right(), 832);
        // A lower limit of 15 dots a letter on average, 315 in all, so that text squeezed together
        // to fit does not pass.
        EXPECT_GT(bounds.width(), 21 * 15) << "letters drawn narrower than the font's own";
        const QImage picture = RenderJob(job);
        EXPECT_GT(DarkPixels(picture, bounds), 1000);
        // One dot of slack on each side. Any ink further out would make the two counts differ.
        EXPECT_EQ(DarkPixels(picture, picture.rect()), DarkPixels(picture, bounds.adjusted(-1, -1, 1, 1)))
            << "ink outside the measured text";
        // The last letter reaches the end of the measured line.
        EXPECT_GT(DarkPixels(picture, QRect(bounds.right() - 30, 20, 31, 40)), 0);
    }

    // Narrow letters take less room than wide ones.
    EXPECT_LT(length("^FO0,0^A0N,40,40^FDiiiiiiiiii^FS") * 2, length("^FO0,0^A0N,40,40^FDWWWWWWWWWW^FS"));

    // The width stretches the glyphs; without one (0 or left out) they follow the height.
    const int square = length("^FO0,0^A0N,40,40^FDLabel text^FS");
    // With a width left out or given as 0 the length must be the same to the dot, hence 1.0 on
    // both sides. Where the width is halved or doubled, the range leaves room for rounding. In the
    // last case the height is halved as well, but the length depends on the width.
    const struct {
        QByteArray field;
        double low;
        double high; // the length as a share of the 40 x 40 one
    } cases[] = {
        {"^FO0,0^A0N,40^FDLabel text^FS", 1.0, 1.0},    {"^FO0,0^A0N,40,0^FDLabel text^FS", 1.0, 1.0},
        {"^FO0,0^A0,40^FDLabel text^FS", 1.0, 1.0},     {"^CF0,40^FO0,0^FDLabel text^FS", 1.0, 1.0},
        {"^FO0,0^A0N,40,20^FDLabel text^FS", 0.4, 0.6}, {"^FO0,0^A0N,40,80^FDLabel text^FS", 1.8, 2.2},
        {"^FO0,0^A0N,20,20^FDLabel text^FS", 0.4, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // Without the cast this would be a division of whole numbers, and half the length would
        // come out as 0.
        const double share = static_cast<double>(length(c.field)) / square;
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
    }

    // A block wraps by the letters' own widths: narrow words share a line that wide ones do not.
    Engine engine("Kite");
    // If each letter took the full 40 dots, the 200-dot block would hold five, and no two of these
    // words could share a line. By their own widths four narrow words fit in one, while two wide
    // ones do not. Nine lines are allowed, so none is lost to the limit.
    const PrintJob& job = label(engine, "^FO0,0^A0N,40,40^FB200,9^FDill ill ill ill WWW WWW^FS");
    // Joining the lines with spaces gives back the whole text, so wrapping lost no word and
    // changed no order.
    EXPECT_EQ(job.Lines().join(' '), "ill ill ill ill WWW WWW");
    EXPECT_EQ(job.Lines().first(), "ill ill ill ill");
    EXPECT_EQ(job.Lines().mid(1), (QStringList{"WWW", "WWW"}));
    for (const JobText& line : job.texts)
        EXPECT_LE(line.Bounds().width(), 200) << line.text.toStdString();
}

// WrapWords counts columns and not characters, with two for a wide one. "one two" takes 7 of 9
// columns and " three" would make 13; "three four" needs 10, so these part as well.
TEST(TextBlocks, WordsWrapAtTheBlocksColumnsAndLongWordsAreCutByColumns)
{
    const QString wide = QStringLiteral("\u4e2d\u6587\u5b57\u4f53\u6d4b"); // five wide characters
    // One visible character but two units in a QString, so cutting by units could leave half of it
    // at the end of a line.
    const QString pair = QStringLiteral("\U0001F600");                     // one surrogate pair, two columns
    const struct {
        const char* what;
        QString text;
        // May be smaller than a single wide character. Such a character then gets a line of its
        // own, although it is wider than the line, and is not left out.
        int columns;
        QStringList lines;
    } cases[] = {
        {"words fill a line", QStringLiteral("one two three four"), 9, {"one two", "three", "four"}},
        {"a word longer than a line is cut", QStringLiteral("ab abcdefgh"), 3, {"ab", "abc", "def", "gh"}},
        {"the break mark starts a paragraph", QStringLiteral("a b\\[L]c"), 9, {"a b", "c"}},
        {"wide characters take two columns", wide, 4, {wide.left(2), wide.mid(2, 2), wide.mid(4)}},
        {"a wide character wider than the line stands alone",
         wide.left(2),
         1,
         {wide.left(1), wide.mid(1, 1)}},
        {"a surrogate pair is never split", QStringLiteral("a") + pair + pair, 2, {"a", pair, pair}},
        {"a wide word after a narrow one", QStringLiteral("a ") + wide.left(1), 1, {"a", wide.left(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WrapWords(c.text, c.columns, QStringLiteral("\\[L]")), c.lines);
    }

    // A huge word in a narrow block: cut into pieces that put the word back together.
    const QString word(100'000, QLatin1Char('x'));
    const QStringList pieces = WrapWords(word, 7, QStringLiteral("\\[L]"));
    // Rounds up: 100000 characters make 14285 full pieces of 7 and one more, 14286 in all.
    ASSERT_EQ(pieces.size(), (word.size() + 6) / 7);
    EXPECT_EQ(pieces.join(QString()), word);
    // The remainder is 5. This check holds only while the length is no multiple of 7, as a last
    // piece that is full would have 7 characters and not 0.
    EXPECT_EQ(pieces.last().size(), word.size() % 7);
}

TEST(TextBlocks, ATsplBlockKeepsTheLinesThatFitItsHeight)
{
    Engine engine("Egret");
    // Font "3" cells are 16 x 24 dots: a 48-dot wide, 50-dot high block holds two lines of three.
    engine.Send("SIZE 50 mm,30 mm\r\nCLS\r\nBLOCK 10,20,48,50,\"3\",0,1,1,\"" + QByteArray(200'000, 'y') +
                "\"\r\nPRINT 1\r\n");
    ASSERT_EQ(engine.State().jobs.size(), 1);
    // Cut three to a line, the text would need 66667 lines. Two of 24 dots take 48 of the 50, a
    // third would need 72, so the rest is dropped.
    EXPECT_EQ(engine.State().jobs.first().Lines(), (QStringList{"yyy", "yyy"}));
}

} // namespace
