/*
 * Checks how a parameter block becomes named setting values and how changed values get back into a
 * block, for one printer form. A block built by hand is decoded against the form's control
 * schemas; changes, given as control name and text, are tried on in-memory controls and are either
 * taken or refused with a reason. Taken values are then written over a copy of the block, which is
 * sealed again before the two blocks are compared. The fixture rebuilds schema and controls for
 * each test, so no change carries over.
 */
#include "SettingValues.h"
#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "ParameterExchange.h"
#include "ParameterLayout.h"
#include "TextStore.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

// A Plover block with auto connect off: the device class name is not shown.
QByteArray PloverBlock()
{
    // Bytes that are not set below stay zero. The block is sealed after the last of them is set,
    // so a new field has to go in above the return.
    QByteArray block(256, '\0');
    block[0] = 0x78;
    block[4] = 1; // 19200
    // Text fields have a fixed width: 10 bytes from offset 10 here, 15 bytes from offset 39 below.
    // Padding to exactly the replaced length keeps the later offsets where they are.
    block.replace(10, 10, QByteArray("P58", 3).leftJustified(10, '\0'));
    // Low byte first: 0x2C is 44, and the 0x01 at offset 27 adds 256, which gives 300.
    block[26] = 0x2C; // sleep 300
    block[27] = 0x01;
    block[34] = 3;
    block[37] = 16; // WPC1252
    block[38] = static_cast<char>(0xAA);
    block.replace(39, 15, QByteArray("KEEP", 4).leftJustified(15, '\0'));
    return SealedBlock(block);
}

class SettingValues : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and each one here uses those above
    // it: the catalogue needs the texts, the controls need all three. Reordering them would read
    // members that are not built yet.
    TextStore texts;
    ModelCatalogue catalogue{texts};
    const FormSchema& schema = PloverFormSchema();
    std::vector<ControlSchema> controls =
        ControlsFor(schema, {QStringLiteral("Plover P58"), catalogue, texts});
};

TEST_F(SettingValues, ABlockDecodesToOneValueAControlAsTheFormShowsIt)
{
    const std::vector<SettingValue> values = DecodeSettings(schema, controls, PloverBlock());
    ASSERT_EQ(values.size(), schema.controls.size());
    // Looks a value up by control name. The ASSERT macros cannot be used in a function that
    // returns a value, so a missing name is reported with ADD_FAILURE and an empty value lets the
    // remaining checks run.
    const auto value = [&](const char* name) {
        for (const SettingValue& v : values) {
            if (v.control == QLatin1String(name))
                return v;
        }
        ADD_FAILURE() << name;
        return SettingValue{};
    };
    EXPECT_EQ(value("cmbBaudrate").value, "19200");
    EXPECT_EQ(value("cmbBaudrate").allowed.size(), 6);
    EXPECT_EQ(value("txtBTName").value, "P58");
    EXPECT_EQ(value("txtStandBy").value, "300");
    EXPECT_EQ(value("txtStandBy").upper, 65535);
    EXPECT_EQ(value("cmbCodepage").value, "WPC1252");
    EXPECT_EQ(value("cmbDensity").value, "3");
    EXPECT_EQ(value("chkAutoConnect").value, "false");
    EXPECT_FALSE(value("txtDeviceName").shown);
    EXPECT_TRUE(value("txtBTName").shown);
}

TEST_F(SettingValues, ChangesAreTakenOrRefusedAsTheFormWouldTakeThem)
{
    using Reason = SettingRefusal::Reason;
    // The accented PIN below is written as two literals because a hex escape takes as many hex
    // digits as follow: without the split, the 4 would become part of \xa9.
    const struct {
        const char* control;
        const char* value;
        Reason reason;
        const char* shown; // the value shown afterwards when taken
    } cases[] = {
        {"cmbBaudrate", "115200", Reason::None, "115200"},
        {"cmbParity", "even", Reason::None, "EVEN"}, // A-Z folded, as stored texts are matched
        {"cmbBaudrate", "1200", Reason::NotAnItem, nullptr},
        {"cmbCodepage", "PC437(USA:Standard Europe)", Reason::None, "PC437(USA:Standard Europe)"},
        {"txtStandBy", "65535", Reason::None, "65535"},
        {"txtStandBy", "65536", Reason::OutOfRange, nullptr},
        {"txtStandBy", "-1", Reason::OutOfRange, nullptr},
        {"txtStandBy", "12a", Reason::NotANumber, nullptr},
        {"chkAlwaysVisible", "on", Reason::None, "true"},
        {"chkAlwaysVisible", "maybe", Reason::NotABoolean, nullptr},
        {"txtBTName", "Shop7", Reason::None, "Shop7"},
        {"txtBTName", "Shop 7", Reason::AsciiTextNotKept, nullptr},      // shown back only up to the blank
        {"txtBTName", "ABCDEFGHIJ", Reason::AsciiTextNotKept, nullptr},  // nine characters shown back
        {"txtBTName", "Caf\xc3\xa9", Reason::AsciiTextNotKept, nullptr}, // its caption promises ASCII
        {"txtBTName", "~!Z", Reason::None, "~!Z"},
        {"txtBTPWD", "1234", Reason::None, "1234"},
        {"txtBTPWD",
         "12\xc3\xa9"
         "4",
         Reason::None,
         "12\xc3\xa9"
         "4"}, // a Latin-1 box keeps Latin-1
        {"txtBTPWD", "12345", Reason::TextNotKept, nullptr},
        {"txtStandBy", "99999999999", Reason::OutOfRange, nullptr}, // a number, if a large one
        {"txtDeviceName", "Printer", Reason::NotShown, nullptr},    // auto connect is off in the block
        {"txtNoSuch", "1", Reason::UnknownSetting, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.control << "=" << c.value);
        // Each row gets controls freshly filled from the block, so a change taken in one row
        // cannot influence the next.
        PlainControls shown = ShowBlock(schema, controls, PloverBlock());
        const SettingRefusal refusal = ChangeSetting(schema, controls, shown, c.control, c.value);
        EXPECT_EQ(refusal.reason, c.reason);
        if (c.reason == Reason::None) {
            const QString name = QString::fromLatin1(c.control);
            // A check box holds a state and no text, so it is put into the true/false form of the
            // table; other controls are compared by their text.
            const QString now = name.startsWith(u"chk")
                                    ? QString::fromLatin1(shown.Checked(name) ? "true" : "false")
                                    : shown.Text(name);
            EXPECT_EQ(now, QString::fromUtf8(c.shown));
        }
        if (c.reason == Reason::NotAnItem) {
            EXPECT_EQ(refusal.allowed.size(), 6);
        }
        // The out-of-range rows all use txtStandBy, so one upper limit fits them: 65535 is taken,
        // 65536 and -1 are not.
        if (c.reason == Reason::OutOfRange) {
            EXPECT_EQ(refusal.upper, 65535);
        }
    }
}

TEST_F(SettingValues, AChangedBlockDiffersOnlyInTheChangedSettingsAndKeepsWhatTheFormDoesNotShow)
{
    const QByteArray before = PloverBlock();
    PlainControls shown = ShowBlock(schema, controls, before);
    ASSERT_FALSE(
        ChangeSetting(schema, controls, shown, QStringLiteral("cmbDensity"), QStringLiteral("9")).Refused());
    ASSERT_FALSE(
        ChangeSetting(schema, controls, shown, QStringLiteral("txtBTName"), QStringLiteral("NEW")).Refused());
    // Starting from a copy of the old block keeps the bytes that the controls do not show, among
    // them the KEEP at offset 39.
    QByteArray after = before;
    ReplacePrintSetting(schema.layout, shown, after);
    after = SealedBlock(after);
    EXPECT_EQ(after.mid(39, 15), before.mid(39, 15)) << "the hidden device class name is kept";

    // The name comes first in the result although the density was changed first, so the order does
    // not follow the order of the changes.
    const std::vector<SettingDifference> differences = CompareSettings(schema, controls, before, after);
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].control, "txtBTName");
    EXPECT_EQ(differences[0].first, "P58");
    EXPECT_EQ(differences[0].second, "NEW");
    EXPECT_EQ(differences[1].control, "cmbDensity");
    EXPECT_EQ(differences[1].second, "9");
}

} // namespace
} // namespace ppu
