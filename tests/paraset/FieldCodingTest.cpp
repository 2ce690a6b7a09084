#include "FieldCoding.h"
#include "CodePageTables.h"
#include "ConversionError.h"
#include "PlainControls.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

using ppu::PlainControls;

const QString control = QStringLiteral("ctl");

QStringList items(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

QStringList codePages()
{
    return CodePageNames({});
}
QStringList ploverRates()
{
    return items({"4800", "9600", "19200", "38400", "57600", "115200"});
}
QStringList ibisRates()
{
    return items({"9600", "19200", "38400", "57600", "115200"});
}
QStringList digits()
{
    return items({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
}
QStringList standby()
{
    return items({"0", "10", "20", "30", "40", "50", "60"});
}

FieldRow rowOf(const FieldCoding& coding, int width = 1)
{
    return FieldRow{20, width, coding, {control}, 1, 1};
}

QByteArray blockWith(int offset, const QByteArray& bytes)
{
    QByteArray block(256, '\0');
    block.replace(offset, bytes.size(), bytes);
    return block;
}

// A list coding: which position a stored byte selects (-1: none), and which byte a
// selected position stores (-1: the list has no selection).
struct ListCase {
    const char* what;
    FieldCoding coding;
    QStringList items;
    int value;
    int position;
};

TEST(FieldCoding, ListCodingsShowTheStoredByte)
{
    const ListCase cases[] = {
        {"index", IndexCoding(), digits(), 3, 3},
        {"index last", IndexCoding(), digits(), 9, 9},
        {"index beyond the list", IndexCoding(), digits(), 12, 0},
        {"index base 2, below", IndexCoding(2), items({"A", "B", "C"}), 1, 0},
        {"index base 2", IndexCoding(2), items({"A", "B", "C"}), 3, 1},
        {"index base 2, last", IndexCoding(2), items({"A", "B", "C"}), 4, 2},
        {"index base 2, above", IndexCoding(2), items({"A", "B", "C"}), 5, 0},
        {"character set", CharacterSetCoding(), InternationalCharsetTable(), 11, 11},
        {"character set beyond", CharacterSetCoding(), InternationalCharsetTable(), 16, 0},
        {"baud 5 is 4800", BaudRateCoding(), ploverRates(), 5, 0},
        {"baud 0 is 9600", BaudRateCoding(), ploverRates(), 0, 1},
        {"baud 4 is 115200", BaudRateCoding(), ploverRates(), 4, 5},
        {"baud without a rate", BaudRateCoding(), ploverRates(), 9, 0},
        {"baud 4800 not in the list", BaudRateCoding(), ibisRates(), 5, 0},
        {"baud 3 without 4800", BaudRateCoding(), ibisRates(), 3, 3},
        {"flow 1", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 1, 0},
        {"flow 2", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 2, 1},
        {"flow other", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 0, 1},
        {"data bits 2", DataBitsCoding(), items({"7", "8"}), 2, 0},
        {"data bits 1", DataBitsCoding(), items({"7", "8"}), 1, 1},
        {"data bits other", DataBitsCoding(), items({"7", "8"}), 0, 1},
        {"parity 0", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 0, 0},
        {"parity 7", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 7, 0},
        {"parity 8", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 8, 1},
        {"parity 9", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 9, 2},
        {"parity 5, position -2", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 5, -1},
        {"parity 10, position 3", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 10, -1},
        {"parity high values first, 12", ParityCoding(10), items({"NONE", "ODD", "EVEN"}), 12, 0},
        {"parity high values first, 3", ParityCoding(10), items({"NONE", "ODD", "EVEN"}), 3, -1},
        {"parity high values first, 9", ParityCoding(10), items({"NONE", "ODD", "EVEN"}), 9, 2},
        {"font 8", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 8, 1},
        {"font 9", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 9, 2},
        {"font 12", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 12, 0},
        {"font 10", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 10, 0},
        {"code page 0 is Default", CodePageCoding(), codePages(), 0, 0},
        {"code page 13", CodePageCoding(), codePages(), 13, 7},
        {"code page 67", CodePageCoding(), codePages(), 67, 45},
        {"code page without a row", CodePageCoding(), codePages(), 6, 0},
        {"item number 20", ItemNumberCoding(), standby(), 20, 2},
        {"item number not listed", ItemNumberCoding(), standby(), 25, 0},
    };
    for (const ListCase& c : cases) {
        PlainControls controls;
        controls[control].items = c.items;
        controls[control].index = 1; // a previous selection must not survive
        ShowField(rowOf(c.coding), blockWith(20, QByteArray(1, char(c.value))), controls);
        EXPECT_EQ(controls.Index(control), c.position) << c.what;
    }
}

TEST(FieldCoding, ListCodingsStoreTheSelection)
{
    const ListCase cases[] = {
        {"index", IndexCoding(), digits(), 3, 3},
        {"index without selection", IndexCoding(), digits(), 0xFF, -1},
        {"index base 2", IndexCoding(2), items({"A", "B", "C"}), 3, 1},
        {"index base 2 without selection", IndexCoding(2), items({"A", "B", "C"}), 1, -1},
        {"character set Spain II", CharacterSetCoding(), InternationalCharsetTable(), 11, 11},
        {"character set without selection", CharacterSetCoding(), InternationalCharsetTable(), 0, -1},
        {"baud 4800", BaudRateCoding(), ploverRates(), 5, 0},
        {"baud 9600", BaudRateCoding(), ploverRates(), 0, 1},
        {"baud 115200", BaudRateCoding(), ploverRates(), 4, 5},
        {"baud list 9600 first", BaudRateCoding(), ibisRates(), 0, 0},
        {"baud without selection", BaudRateCoding(), ploverRates(), 0xFF, -1},
        {"flow hardware", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 1, 0},
        {"flow xon", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 2, 1},
        {"flow without selection", FlowControlCoding(), items({"HW Flow Control", "XON/XOFF"}), 0, -1},
        {"data bits 7", DataBitsCoding(), items({"7", "8"}), 2, 0},
        {"data bits 8", DataBitsCoding(), items({"7", "8"}), 1, 1},
        {"data bits without selection", DataBitsCoding(), items({"7", "8"}), 1, -1},
        {"parity none", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 0, 0},
        {"parity odd", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 8, 1},
        {"parity even", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 9, 2},
        {"parity without selection", ParityCoding(), items({"NONE", "ODD", "EVEN"}), 6, -1},
        {"font 12x24", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 12, 0},
        {"font 8x16", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 8, 1},
        {"font 9x24", FontSizeCoding(), items({"12x24", "8x16", "9x24"}), 9, 2},
        {"code page PC437 stores 0", CodePageCoding(), codePages(), 0, 1},
        {"code page PC857", CodePageCoding(), codePages(), 13, 7},
        {"code page ABICOMP", CodePageCoding(), codePages(), 67, 45},
        {"code page without selection", CodePageCoding(), codePages(), 0, -1},
        {"item number", ItemNumberCoding(), standby(), 40, 4},
    };
    for (const ListCase& c : cases) {
        PlainControls controls;
        controls[control].items = c.items;
        controls[control].index = c.position;
        QByteArray block = blockWith(20, "\x77\x77");
        StoreField(rowOf(c.coding), controls, block);
        EXPECT_EQ(static_cast<unsigned char>(block[20]), c.value) << c.what;
        EXPECT_EQ(block[21], '\x77') << c.what;
    }
}

TEST(FieldCoding, ReadingAndWritingACodePageByteWithoutRowGivesDefault)
{
    PlainControls controls;
    controls[control].items = codePages();
    const FieldRow row = rowOf(CodePageCoding());
    QByteArray block = blockWith(20, QByteArray(1, char(6)));
    ShowField(row, block, controls);
    EXPECT_EQ(controls.Text(control), u"Default");
    StoreField(row, controls, block);
    EXPECT_EQ(block[20], '\0');
}

struct BoxCase {
    const char* what;
    FieldRow row;
    QByteArray stored; // at offset 20
    const char16_t* text;
};

TEST(FieldCoding, BoxCodingsShowTheStoredBytes)
{
    const BoxCase cases[] = {
        {"word", rowOf(NumberCoding(), 2), QByteArray("\x2C\x01", 2), u"300"},
        {"word at its top", rowOf(NumberCoding(), 2), QByteArray("\xFF\xFF", 2), u"65535"},
        {"one-byte number", rowOf(NumberCoding(), 1), QByteArray("\xC8", 1), u"200"},
        {"millimetres, 168 is 7", rowOf(NumberCoding(24), 2), QByteArray("\xA8\x00", 2), u"7"},
        {"millimetres round down", rowOf(NumberCoding(24), 2), QByteArray("\x64\x00", 2), u"4"},
        {"text cut at the read width", rowOf(TextCoding(9), 10), QByteArray("ABCDEFGHIJ"), u"ABCDEFGHI"},
        {"text ends at a blank", rowOf(TextCoding(10), 10), QByteArray("AB CD"), u"AB"},
        {"text ends at a zero byte", rowOf(TextCoding(10), 10), QByteArray("AB\0CD", 5), u"AB"},
        {"text of a zero block", rowOf(TextCoding(4), 4), QByteArray(), u""},
    };
    for (const BoxCase& c : cases) {
        PlainControls controls;
        controls[control].text = QStringLiteral("old");
        ShowField(c.row, blockWith(20, c.stored), controls);
        EXPECT_EQ(controls.Text(control), QString::fromUtf16(c.text)) << c.what;
    }
}

TEST(FieldCoding, BoxCodingsStoreTheText)
{
    const BoxCase cases[] = {
        {"word", rowOf(NumberCoding(), 2), QByteArray("\x2C\x01", 2), u"300"},
        {"word keeps low 16 bits", rowOf(NumberCoding(), 2), QByteArray("\x70\x11", 2), u"70000"},
        {"one-byte number", rowOf(NumberCoding(), 1), QByteArray("\xC8", 1), u"200"},
        {"millimetres", rowOf(NumberCoding(24), 2), QByteArray("\xA8\x00", 2), u"7"},
        {"text padded with zero bytes", rowOf(TextCoding(9), 10), QByteArray("AB\0\0\0\0\0\0\0\0", 10),
         u"AB"},
        {"text cut at the width", rowOf(TextCoding(9), 10), QByteArray("ABCDEFGHIJ"),
         u"ABCDEFGHIJKLMNOPQRST"},
        {"text keeps the low byte", rowOf(TextCoding(4), 4), QByteArray("\xE9\x01\0\0", 4), u"\u00E9\u0101"},
    };
    for (const BoxCase& c : cases) {
        PlainControls controls;
        controls[control].text = QString::fromUtf16(c.text);
        QByteArray block(256, '\x5A');
        StoreField(c.row, controls, block);
        EXPECT_EQ(block.mid(20, c.row.width), c.stored) << c.what;
        EXPECT_EQ(block[19], '\x5A') << c.what;
        EXPECT_EQ(block[20 + c.row.width], '\x5A') << c.what;
    }
}

TEST(FieldCoding, NumberBoxWithoutANumberCannotBeStored)
{
    for (const char* text : {"", "abc", "12a", "99999999999"}) {
        PlainControls controls;
        controls[control].text = QString::fromLatin1(text);
        QByteArray block(256, '\x5A');
        EXPECT_THROW(StoreField(rowOf(NumberCoding(), 2), controls, block), ConversionError) << text;
        EXPECT_EQ(block, QByteArray(256, '\x5A')) << text;
    }
}

TEST(FieldCoding, FlagTicksOnlyForItsOnValue)
{
    const FieldRow autoConnect = rowOf(FlagCoding(0x55, 0xAA));
    const FieldRow simplePairing = rowOf(FlagCoding(0, 1)); // ticked is stored as 0
    const struct {
        const FieldRow& row;
        int stored;
        bool ticked;
    } cases[] = {
        {autoConnect, 0x55, true}, {autoConnect, 0xAA, false}, {autoConnect, 0x00, false},
        {simplePairing, 0, true},  {simplePairing, 1, false},  {simplePairing, 7, false},
    };
    for (const auto& c : cases) {
        PlainControls controls;
        controls[control].checked = !c.ticked;
        QByteArray block = blockWith(20, QByteArray(1, char(c.stored)));
        ShowField(c.row, block, controls);
        EXPECT_EQ(controls.Checked(control), c.ticked) << c.stored;
        StoreField(c.row, controls, block);
        EXPECT_EQ(static_cast<unsigned char>(block[20]), c.ticked ? c.row.coding.on : c.row.coding.off)
            << c.stored;
    }
}

TEST(FieldCoding, IpAddressTakesThreeDigitsPerOctet)
{
    const QStringList boxes = {QStringLiteral("ip1"), QStringLiteral("ip2"), QStringLiteral("ip3"),
                               QStringLiteral("ip4")};
    const FieldRow row{77, 12, IpAddressCoding(), boxes, 1, 1};

    PlainControls controls;
    const char* octets[] = {"192", "168", "1", "5"};
    for (int i = 0; i < 4; ++i)
        controls[boxes[i]].text = QString::fromLatin1(octets[i]);
    QByteArray block(256, '\x5A');
    StoreField(row, controls, block);
    EXPECT_EQ(block.mid(77, 12), QByteArray("192168001005"));
    EXPECT_EQ(block[89], '\x5A');

    ShowField(row, block, controls);
    EXPECT_EQ(controls.Text(boxes[2]), u"001");
    EXPECT_EQ(controls.Text(boxes[3]), u"005");

    // A short text leaves the later boxes short or empty.
    ShowField(row, blockWith(77, QByteArray("1921")), controls);
    EXPECT_EQ(controls.Text(boxes[0]), u"192");
    EXPECT_EQ(controls.Text(boxes[1]), u"1");
    EXPECT_EQ(controls.Text(boxes[2]), u"");

    // An octet of more digits would run into the next setting; it is refused.
    for (const char* bad : {"1000", "256", "", "-1"}) {
        controls[boxes[1]].text = QString::fromLatin1(bad);
        QByteArray untouched(256, '\x5A');
        EXPECT_THROW(StoreField(row, controls, untouched), ConversionError) << bad;
        EXPECT_EQ(untouched, QByteArray(256, '\x5A')) << bad;
    }
}

TEST(FieldCoding, FirstBadOctetNamesThePartThatIsNoNumberFrom0To255)
{
    const struct {
        QStringList octets;
        int bad;
    } cases[] = {
        {{"192", "168", "1", "5"}, -1}, {{"0", "255", "007", "10"}, -1}, {{"1", "256", "300", "1"}, 1},
        {{"1", "2", "3", ""}, 3},       {{"-1", "2", "3", "4"}, 0},      {{"1", "2", "1000", "4"}, 2},
        {{"1", "2", "3", "4a"}, 3},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FirstBadOctet(cases[i].octets), cases[i].bad)
            << "row " << i << " " << cases[i].octets.join(u'.').toStdString();
}

TEST(FieldCoding, ItemIndexIgnoreCaseFoldsOnlyAsciiLetters)
{
    const QStringList list = items({"Default", "PC437", "\xC3\x84rger"}); // "Ärger"
    EXPECT_EQ(ItemIndexIgnoreCase(list, QStringLiteral("pc437")), 1);
    EXPECT_EQ(ItemIndexIgnoreCase(list, QStringLiteral("DEFAULT")), 0);
    EXPECT_EQ(ItemIndexIgnoreCase(list, QString::fromUtf8("\xC3\xA4rger")), 0); // "ärger": not folded
    EXPECT_EQ(ItemIndexIgnoreCase(list, QStringLiteral("nothing")), 0);
    EXPECT_EQ(ItemIndexIgnoreCase({}, QStringLiteral("x")), -1);
}

} // namespace
} // namespace ppu
