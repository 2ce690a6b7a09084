/*
 * Checks how a table of rows moves settings between a 256-byte block and the controls of a form,
 * with PlainControls as controls whose texts and ticks a test can set directly. SplitSetting
 * carries the bytes to the controls in read order; ReplacePrintSetting carries the controls back
 * in write order and changes the block it is given in place. The remaining tests cover the table
 * itself: removing a row, listing the bytes it owns and naming what is wrong with it.
 */
#include "ParameterLayout.h"
#include "ConversionError.h"
#include "PlainControls.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

using ppu::PlainControls;

QString name(const char* n)
{
    return QString::fromLatin1(n);
}

// A small layout with a gated name field, in the shape of the Bluetooth settings.
ParameterLayout gatedLayout()
{
    // The columns are offset, width, coding, control names, read order, write order and, for a
    // gated row, the name of its check box. The box is read second and the device name third, so
    // the gate is known before the name is shown. On writing, the name goes first.
    return {
        {10, 4, TextCoding(4), {name("txtPin")}, 1, 3},
        {38, 1, FlagCoding(0x55, 0xAA), {name("chkAuto")}, 2, 2},
        {39, 15, TextCoding(15), {name("txtDevice")}, 3, 1, name("chkAuto")},
    };
}

// ABC is stored whatever the flag says, so a test can tell a name that is hidden from one that is
// absent.
QByteArray blockWithDevice(unsigned char autoConnect)
{
    QByteArray block(256, '\0');
    block[0] = 0x78;
    // The replaced length equals the length of the new text, so the block stays at 256 bytes and
    // later offsets do not shift.
    block.replace(10, 4, "1234");
    block[38] = static_cast<char>(autoConnect);
    block.replace(39, 3, "ABC");
    return block;
}

TEST(ParameterLayout, GatedFieldShowsOnlyWhenItsBoxIsTicked)
{
    PlainControls on;
    SplitSetting(gatedLayout(), blockWithDevice(0x55), on);
    EXPECT_TRUE(on.Checked(name("chkAuto")));
    EXPECT_TRUE(on.Enabled(name("txtDevice")));
    EXPECT_EQ(on.Text(name("txtDevice")), u"ABC");

    PlainControls off;
    SplitSetting(gatedLayout(), blockWithDevice(0xAA), off);
    EXPECT_FALSE(off.Checked(name("chkAuto")));
    EXPECT_FALSE(off.Enabled(name("txtDevice")));
    EXPECT_EQ(off.Text(name("txtDevice")), u"");
}

// What counts for writing is whether the field was enabled when the block was read, not the
// present tick. Otherwise the empty text of the disabled field would wipe out the stored name.
TEST(ParameterLayout, GatedFieldNeverShownKeepsThePrintersBytes)
{
    const QByteArray stored = blockWithDevice(0xAA);
    PlainControls controls;
    SplitSetting(gatedLayout(), stored, controls);
    controls[name("chkAuto")].checked = true; // ticking later changes the flag, not the name
    QByteArray block = stored;
    ReplacePrintSetting(gatedLayout(), controls, block);
    EXPECT_EQ(block.mid(39, 15), stored.mid(39, 15));
    EXPECT_EQ(static_cast<unsigned char>(block[38]), 0x55);
}

TEST(ParameterLayout, ShownGatedFieldIsWritten)
{
    const QByteArray stored = blockWithDevice(0x55);
    PlainControls controls;
    SplitSetting(gatedLayout(), stored, controls);
    controls[name("txtDevice")].text = QStringLiteral("XY");
    QByteArray block = stored;
    ReplacePrintSetting(gatedLayout(), controls, block);
    // The shorter text is filled up with zero bytes to the full 15, so the C of the old ABC does
    // not stay behind XY.
    EXPECT_EQ(block.mid(39, 15), QByteArray("XY").leftJustified(15, '\0'));
}

TEST(ParameterLayout, WriteStopsAtTheFirstBoxWithoutANumber)
{
    const ParameterLayout layout = {
        {26, 2, NumberCoding(), {name("txtFirst")}, 1, 1},
        {28, 2, NumberCoding(), {name("txtBad")}, 2, 2},
        {30, 2, NumberCoding(), {name("txtLast")}, 3, 3},
    };
    PlainControls controls;
    controls[name("txtFirst")].text = QStringLiteral("300");
    controls[name("txtBad")].text = QString();
    controls[name("txtLast")].text = QStringLiteral("7");
    // A fill other than zero shows which bytes were left alone.
    QByteArray block(256, '\x11');
    EXPECT_THROW(ReplacePrintSetting(layout, controls, block), ConversionError);
    // 300 is 0x012C and is stored low byte first. The exception does not undo earlier rows, so a
    // caller can be left with a partly updated block.
    EXPECT_EQ(block.mid(26, 2), QByteArray("\x2C\x01", 2)); // stored before the failing box
    // These four bytes span the failing row and the valid one after it.
    EXPECT_EQ(block.mid(28, 4), QByteArray(4, '\x11'));
}

TEST(ParameterLayout, RowsFollowTheirOrdersNotTheirPlaceInTheTable)
{
    // Two rows feeding one control expose the order: the later one wins.
    const ParameterLayout layout = {
        {20, 1, NumberCoding(), {name("txtA")}, 2, 1},
        {21, 1, NumberCoding(), {name("txtA")}, 1, 2},
    };
    QByteArray block(256, '\0');
    block[20] = 5;
    block[21] = 9;
    PlainControls controls;
    SplitSetting(layout, block, controls);
    // Byte 21 has read order 1 and puts 9 into the box; byte 20 has read order 2 and replaces it
    // with 5, although it is listed first.
    EXPECT_EQ(controls.Text(name("txtA")), u"5");
}

TEST(ParameterLayout, NotWrittenRowIsShownButLeftAlone)
{
    const ParameterLayout layout = {{212, 1, NumberCoding(), {name("txtLabelPWM")}, 1, NotWritten}};
    QByteArray block(256, '\0');
    block[212] = 42;
    PlainControls controls;
    SplitSetting(layout, block, controls);
    EXPECT_EQ(controls.Text(name("txtLabelPWM")), u"42");
    controls[name("txtLabelPWM")].text = QStringLiteral("7");
    ReplacePrintSetting(layout, controls, block);
    EXPECT_EQ(block[212], 42);
    EXPECT_TRUE(OwnedOffsets(layout).empty());
}

TEST(ParameterLayout, RemovingAFieldKeepsBothOrdersWithoutGaps)
{
    ParameterLayout layout = {
        {10, 2, NumberCoding(), {name("txtA")}, 1, 3},
        {12, 2, NumberCoding(), {name("txtB")}, 2, 1},
        {14, 2, NumberCoding(), {name("txtC")}, 3, 2},
    };
    // Without B the read orders are 1 and 3 and the write orders 3 and 2; closing the gaps gives
    // 1, 2 and 2, 1.
    RemoveField(layout, name("txtB"));
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[0].readOrder, 1);
    EXPECT_EQ(layout[0].writeOrder, 2);
    EXPECT_EQ(layout[1].readOrder, 2);
    EXPECT_EQ(layout[1].writeOrder, 1);
    EXPECT_TRUE(LayoutProblems(layout).isEmpty()) << LayoutProblems(layout).join(u'\n').toStdString();
    // A name that no row binds leaves the table as it is.
    RemoveField(layout, name("txtNone"));
    EXPECT_EQ(layout.size(), 2u);
}

TEST(ParameterLayout, ProblemsOfABrokenLayoutAreNamed)
{
    EXPECT_TRUE(LayoutProblems(gatedLayout()).isEmpty())
        << LayoutProblems(gatedLayout()).join(u'\n').toStdString();

    // The text in `mentions` need only occur somewhere in the joined problems, so a case may raise
    // others as well. For example, offset 250 with width 6 runs to byte 255 and so meets byte 254,
    // and a field at 10 with width 4 ends on byte 13, where the next one starts.
    const struct {
        const char* what;
        ParameterLayout layout;
        const char* mentions;
    } cases[] = {
        {"marker byte", {{0, 1, IndexCoding(), {name("a")}, 1, 1}}, "outside 1-253"},
        {"checksum", {{250, 6, TextCoding(6), {name("a")}, 1, 1}}, "byte 254 is outside"},
        {"overlap",
         {{10, 4, TextCoding(4), {name("a")}, 1, 1}, {13, 1, IndexCoding(), {name("b")}, 2, 2}},
         "overlaps"},
        {"control twice",
         {{10, 1, IndexCoding(), {name("a")}, 1, 1}, {11, 1, IndexCoding(), {name("a")}, 2, 2}},
         "bound more than once"},
        {"flag of two bytes", {{10, 2, FlagCoding(1, 0), {name("a")}, 1, 1}}, "width 2"},
        {"read width beyond the field", {{10, 4, TextCoding(6), {name("a")}, 1, 1}}, "read width"},
        {"gap in the read order",
         {{10, 1, IndexCoding(), {name("a")}, 1, 1}, {11, 1, IndexCoding(), {name("b")}, 3, 2}},
         "read order"},
        {"same write place",
         {{10, 1, IndexCoding(), {name("a")}, 1, 1}, {11, 1, IndexCoding(), {name("b")}, 2, 1}},
         "write order"},
        {"gate shown after",
         {{10, 1, FlagCoding(1, 0), {name("chk")}, 2, 1},
          {11, 4, TextCoding(4), {name("b")}, 1, 2, name("chk")}},
         "shown after"},
        {"gate no check box", {{11, 4, TextCoding(4), {name("b")}, 1, 1, name("chk")}}, "no check box"},
        {"ip with one box", {{77, 12, IpAddressCoding(), {name("a")}, 1, 1}}, "control"},
    };
    for (const auto& c : cases) {
        const QString problems = LayoutProblems(c.layout).join(u'\n');
        EXPECT_TRUE(problems.contains(QString::fromLatin1(c.mentions)))
            << c.what << ": " << problems.toStdString();
    }
}

} // namespace
} // namespace ppu
