// The layouts of the ESC printers' forms on the cases that matter: values a list cannot
// show, names longer than what is read back, flags with their own on values, the paper
// types each printer is offered, and the limits of the Gull boxes.
#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "ParameterLayout.h"
#include "PlainControls.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ppu {
namespace {

// A language whose texts are their keys, and a catalogue with a printer in both the Wren
// and the Finch lists, and one whose name only starts like the Heron's.
class EscFormSchemas : public ::testing::Test {
protected:
    // Both files must be on disk before anything loads, and the folder and language id must be set
    // before the texts are read. The catalogue is built on the same text store, so its lists are
    // loaded last.
    EscFormSchemas()
    {
        // Each line maps a key to itself, as in "_Density1=_Density1", so the expected items below
        // can be written as keys and do not depend on any translation.
        QByteArray language = "[LanguageCollect]\nList=1033\nDefaultLanguageID=1033\n[1033]\n";
        for (const char* key :
             {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark_LB", "_PaperType_BlackMark_LF",
              "_PaperType_BlackMark_RB", "_PaperType_BlackMark_RF", "_Density1", "_Density2", "_Density3",
              "_Density4", "FormParaSet_Egret_cmbPaperType_Item5", "FormParaSet_Egret_cmbPaperType_Item6"})
            language += QByteArray(key) + '=' + key + '\n';
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), language);
        dir.WriteFile(QString::fromLatin1(ModelCatalogue::TypeListFile),
                      "[ParameterSet]\nWren_ParameterSetting=Wren W58,Heron,Heron 2,Both,\n"
                      "Finch_ParameterSetting=Finch F58,Both,\n");
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
        catalogue.LoadCatalogueLists();
    }

    // The schema alone does not fix the items of a list: they are worked out here for one printer
    // from its name, the catalogue's lists and the texts.
    std::vector<ControlSchema> ControlsOf(const FormSchema& schema, const char* printer) const
    {
        return ControlsFor(schema, {QString::fromLatin1(printer), catalogue, texts});
    }

    // The catalogue is constructed from the text store, so texts has to stay declared before it.
    test::TempProgramDir dir;
    TextStore texts;
    ModelCatalogue catalogue{texts};
};

QStringList ItemsOf(const std::vector<ControlSchema>& controls, const char* name)
{
    for (const ControlSchema& control : controls) {
        if (control.name == QLatin1String(name))
            return control.items;
    }
    // An unknown control gives an empty list, which fails against the non-empty lists expected
    // below.
    return {};
}

TEST_F(EscFormSchemas, WrenPaperTypesFollowThePrintersLists)
{
    const QStringList blackMarks = {
        QStringLiteral("_PaperType_BlackMark_LB"), QStringLiteral("_PaperType_BlackMark_LF"),
        QStringLiteral("_PaperType_BlackMark_RB"), QStringLiteral("_PaperType_BlackMark_RF")};
    const QStringList finch = {QStringLiteral("FormParaSet_Egret_cmbPaperType_Item6"),
                               QStringLiteral("FormParaSet_Egret_cmbPaperType_Item5")};
    const QString receipt = QStringLiteral("_PaperType_Receipt");
    const QString label = QStringLiteral("_PaperType_Label");
    // The order of the items matters as much as their presence, because the stored paper byte is
    // matched to a position. For Wren W58 the label comes sixth, at position 5, which is the byte
    // in the "Wren paper 5" row further down; for Finch F58 the two extra types sit at 2 and 3,
    // with Item6 before Item5. A printer in both lists gets the Wren items first and then the
    // Finch extras, with receipt and label not repeated.
    const struct {
        const char* printer;
        QStringList items;
    } cases[] = {
        {"Wren W58", QStringList{receipt} + blackMarks + QStringList{label}},
        {"Heron", QStringList{receipt} + blackMarks},                        // the exact name takes no labels
        {"Heron 2", QStringList{receipt} + blackMarks + QStringList{label}}, // only the exact name
        {"Finch F58", QStringList{receipt, label} + finch},
        {"Both", QStringList{receipt} + blackMarks + QStringList{label} + finch},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(ItemsOf(ControlsOf(WrenFormSchema(), c.printer), "cmbPaperType"), c.items)
            << "row " << i << " " << c.printer;
    }
    EXPECT_EQ(ItemsOf(ControlsOf(WrenFormSchema(), "Wren W58"), "cmbDensity"),
              (QStringList{QStringLiteral("_Density1"), QStringLiteral("_Density2"),
                           QStringLiteral("_Density3"), QStringLiteral("_Density4")}));
}

// A block with a value of its own in every byte and a valid network address.
QByteArray PatternBlock()
{
    // Multiplying by the odd number 7 modulo 256 repeats no value over bytes 1 to 253, so a byte
    // copied to the wrong place shows up. Byte 36 becomes 255 and byte 37 wraps to 6. Bytes 254
    // and 255 stay zero.
    QByteArray block(256, '\0');
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    block[0] = 0x78;
    // Twelve digits, three for each part of the address, take the place of bytes 77 to 88. The
    // lengths are equal, so the block stays at 256 bytes.
    block.replace(77, 12, "192168001100");
    return block;
}

// A QByteArray made from a plain literal ends at the first zero byte, so runs with zeros in them
// are given with a size or a fill character.
struct Bytes {
    int offset;
    QByteArray bytes;
};

// One edge case: the bytes stored over the pattern block, what a control then shows (a
// box's text, a list's selected text, "" for no selection, "1"/"0" for a check box),
// what the user enters (nothing when null), and the bytes the write leaves at `at`.
struct EdgeCase {
    const char* what;
    const FormSchema& (*schema)();
    const char* printer;
    // Runs are applied in order and may be several, as for the Robin host name, which needs both
    // the flag at 79 and the name at 39. An empty list leaves the pattern as it is.
    std::vector<Bytes> stored;
    const char* control;
    // Null skips the check of what is shown, for rows that are only about writing. An empty string
    // is a real expectation: "Ibis parity 3" must leave the list without a selection.
    const char* shown;
    // With null the form is written back untouched, which can still change a byte: "Ibis pairing
    // 2" shows as off and goes back as 0.
    const char* entered;
    // Only as many bytes as are given here are compared, so a row that cares about padding has to
    // include the zeros, as "Quail device of 2" does with two letters and two zeros.
    Bytes written;
};

QString ValueOf(const PlainControls& controls, const ControlSchema& schema)
{
    if (schema.kind == ControlKind::CheckBox)
        return controls.Checked(schema.name) ? QStringLiteral("1") : QStringLiteral("0");
    return controls.Text(schema.name);
}

// The value has the same form as the one ValueOf returns. For a list it must be one of the
// printer's items: indexOf gives -1 for any other text, which means no selection.
void Enter(PlainControls& controls, const ControlSchema& schema, const QString& value)
{
    if (schema.kind == ControlKind::CheckBox)
        controls[schema.name].checked = value == u"1";
    else if (schema.kind == ControlKind::List)
        controls[schema.name].index = static_cast<int>(controls[schema.name].items.indexOf(value));
    else
        controls[schema.name].text = value;
}

TEST_F(EscFormSchemas, EdgeCasesShowAndWriteBackAsThePrintersExpect)
{
    // One letter more than the 16 that the Ibis form reads back. The first row keeps a pointer
    // into this array as its entered text, so it must outlive the table.
    const QByteArray name17 = "ABCDEFGHIJKLMNOPQ";
    // Reading and writing are not mirror images, and the rows record where they differ. The Ibis
    // name box shows 16 letters but writes all 17 that are typed. The Wren pairing flag is
    // reversed: 0 shows as on, while 5 shows as off and goes back as 1. For the Robin host name
    // the flag at 79 decides: with 0 the box stays empty and the typed text is dropped, with FF
    // the stored name is shown and "Desk" replaces it, filled up with zeros to 15 bytes.
    const EdgeCase cases[] = {
        // Ibis and Dove
        {"Ibis name of 17",
         IbisFormSchema,
         "",
         {{10, name17 + '\0'}},
         "txtBTName",
         "ABCDEFGHIJKLMNOP",
         name17,
         {10, name17 + '\0'}},
        {"Ibis PIN of 6",
         IbisFormSchema,
         "",
         {{28, "123456"}},
         "txtBTPWD",
         "1234",
         nullptr,
         {28, QByteArray("1234\0\0", 6)}},
        {"Ibis pairing 1",
         IbisFormSchema,
         "",
         {{43, "\x01"}},
         "chkSimplePairing",
         "1",
         nullptr,
         {43, "\x01"}},
        {"Ibis pairing 2",
         IbisFormSchema,
         "",
         {{43, "\x02"}},
         "chkSimplePairing",
         "0",
         nullptr,
         {43, QByteArray(1, '\0')}},
        {"Dove pairing 1",
         DoveFormSchema,
         "",
         {{83, "\x01"}},
         "chkSimplePairing",
         "1",
         nullptr,
         {83, "\x01"}},
        {"Dove pairing 2",
         DoveFormSchema,
         "",
         {{83, "\x02"}},
         "chkSimplePairing",
         "0",
         nullptr,
         {83, QByteArray(1, '\0')}},
        {"Ibis parity 12",
         IbisFormSchema,
         "",
         {{67, "\x0C"}},
         "cmbParity",
         "NONE",
         nullptr,
         {67, QByteArray(1, '\0')}},
        {"Ibis parity 7",
         IbisFormSchema,
         "",
         {{67, "\x07"}},
         "cmbParity",
         "NONE",
         nullptr,
         {67, QByteArray(1, '\0')}},
        {"Ibis parity 8", IbisFormSchema, "", {{67, "\x08"}}, "cmbParity", "ODD", nullptr, {67, "\x08"}},
        {"Ibis parity 3", IbisFormSchema, "", {{67, "\x03"}}, "cmbParity", "", nullptr, {67, "\x06"}},
        {"Dove baud 5",
         DoveFormSchema,
         "",
         {{4, "\x05"}},
         "cmbBaudrate",
         "9600",
         nullptr,
         {4, QByteArray(1, '\0')}},
        {"Ibis 115200", IbisFormSchema, "", {{4, "\x01"}}, "cmbBaudrate", "19200", "115200", {4, "\x04"}},
        // Wren
        {"Wren code page kept",
         WrenFormSchema,
         "Wren W58",
         {{45, "\x13"}},
         "cmbCodepage",
         "PC858(Euro)",
         nullptr,
         {45, "\x13"}},
        {"Wren density 7",
         WrenFormSchema,
         "Wren W58",
         {{42, "\x07"}},
         "cmbDensity",
         "_Density1",
         nullptr,
         {42, QByteArray(1, '\0')}},
        {"Wren pairing 0",
         WrenFormSchema,
         "Wren W58",
         {{88, QByteArray(1, '\0')}},
         "chkSimplePairing",
         "1",
         nullptr,
         {88, QByteArray(1, '\0')}},
        {"Wren pairing 5",
         WrenFormSchema,
         "Wren W58",
         {{88, "\x05"}},
         "chkSimplePairing",
         "0",
         nullptr,
         {88, "\x01"}},
        {"Wren paper 5",
         WrenFormSchema,
         "Wren W58",
         {{78, "\x05"}},
         "cmbPaperType",
         "_PaperType_Label",
         nullptr,
         {78, "\x05"}},
        {"Heron paper 5",
         WrenFormSchema,
         "Heron",
         {{78, "\x05"}},
         "cmbPaperType",
         "_PaperType_Receipt",
         nullptr,
         {78, QByteArray(1, '\0')}},
        {"Finch paper 2",
         WrenFormSchema,
         "Finch F58",
         {{78, "\x02"}},
         "cmbPaperType",
         "FormParaSet_Egret_cmbPaperType_Item6",
         nullptr,
         {78, "\x02"}},
        {"Finch paper 3",
         WrenFormSchema,
         "Finch F58",
         {{78, "\x03"}},
         "cmbPaperType",
         "FormParaSet_Egret_cmbPaperType_Item5",
         nullptr,
         {78, "\x03"}},
        // Quail
        {"Quail device of 2",
         QuailFormSchema,
         "",
         {},
         "txtDeviceName",
         nullptr,
         "AB",
         {88, QByteArray("AB\0\0", 4)}},
        {"Quail device of 6", QuailFormSchema, "", {}, "txtDeviceName", nullptr, "ABCDEF", {88, "ABCD"}},
        {"Quail paper 0",
         QuailFormSchema,
         "",
         {{66, QByteArray(1, '\0')}},
         "cmbPaperType",
         "_PaperType_Label",
         nullptr,
         {66, QByteArray(1, '\0')}},
        {"Quail paper 1",
         QuailFormSchema,
         "",
         {{66, "\x01"}},
         "cmbPaperType",
         "_PaperType_Receipt",
         nullptr,
         {66, "\x01"}},
        {"Quail paper 2",
         QuailFormSchema,
         "",
         {{66, "\x02"}},
         "cmbPaperType",
         "_PaperType_Label",
         nullptr,
         {66, QByteArray(1, '\0')}},
        {"Quail visible AA",
         QuailFormSchema,
         "",
         {{63, "\xAA"}},
         "chkAlwaysVisible",
         "1",
         nullptr,
         {63, "\xAA"}},
        {"Quail visible 00",
         QuailFormSchema,
         "",
         {{63, QByteArray(1, '\0')}},
         "chkAlwaysVisible",
         "0",
         nullptr,
         {63, "\x55"}},
        {"Quail baud 5",
         QuailFormSchema,
         "",
         {{4, "\x05"}},
         "cmbBaudrate",
         "9600",
         nullptr,
         {4, QByteArray(1, '\0')}},
        // Robin
        {"Robin 9600",
         RobinFormSchema,
         "",
         {{4, "\x02"}},
         "cmbBaudrate",
         "38400",
         "9600",
         {4, QByteArray(1, '\0')}},
        {"Robin baud 3", RobinFormSchema, "", {{4, "\x03"}}, "cmbBaudrate", "57600", nullptr, {4, "\x03"}},
        {"Robin auto 01",
         RobinFormSchema,
         "",
         {{79, "\x01"}},
         "chkAutoConnect",
         "0",
         nullptr,
         {79, QByteArray(1, '\0')}},
        {"Robin pairing FF",
         RobinFormSchema,
         "",
         {{105, "\xFF"}},
         "chkSimplePairing",
         "1",
         nullptr,
         {105, "\xFF"}},
        {"Robin name of 10",
         RobinFormSchema,
         "",
         {{10, "ABCDEFGHIJ"}},
         "txtBTName",
         "ABCDEFGHIJ",
         nullptr,
         {10, "ABCDEFGHIJ"}},
        {"Robin host kept",
         RobinFormSchema,
         "",
         {{79, QByteArray(1, '\0')}, {39, QByteArray("OfficePC").leftJustified(15, '\0')}},
         "txtHostName",
         "",
         "Typed",
         {39, "OfficePC"}},
        {"Robin host shown",
         RobinFormSchema,
         "",
         {{79, "\xFF"}, {39, QByteArray("OfficePC").leftJustified(15, '\0')}},
         "txtHostName",
         "OfficePC",
         "Desk",
         {39, QByteArray("Desk").leftJustified(15, '\0')}},
        // Gull
        {"Gull address",
         GullFormSchema,
         "",
         {{77, "192168001005"}},
         "txtIP3",
         "001",
         nullptr,
         {77, "192168001005"}},
        {"Gull sleep 5", GullFormSchema, "", {}, "txtStandBy", nullptr, "5", {4, QByteArray("\x05\x00", 2)}},
        {"Gull menu 2",
         GullFormSchema,
         "",
         {{12, "\x02"}},
         "cmbMenuLanguage",
         "English",
         nullptr,
         {12, QByteArray(1, '\0')}},
        {"Gull paper 2",
         GullFormSchema,
         "",
         {{14, "\x02"}},
         "cmbPaperType",
         "Fax",
         nullptr,
         {14, QByteArray(1, '\0')}},
        {"Gull name of 16",
         GullFormSchema,
         "",
         {{44, "ABCDEFGHIJKLMNOP"}},
         "txtBTName",
         "ABCDEFGHIJKLMNO",
         "ABCDEFGHIJKLMNOP",
         {44, "ABCDEFGHIJKLMNOP"}},
        {"Gull prompt off",
         GullFormSchema,
         "",
         {{75, QByteArray(1, '\0')}},
         "chkImportPassword",
         "1",
         "0",
         {75, "\x01"}},
        {"Gull prompt 55",
         GullFormSchema,
         "",
         {{75, "\x55"}},
         "chkImportPassword",
         "0",
         nullptr,
         {75, "\x01"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const EdgeCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.what);
        const FormSchema& schema = c.schema();
        const ControlSchema* control = schema.Control(QString::fromLatin1(c.control));
        // The pointer is dereferenced below, so a misspelled control name ends the whole test, not
        // just this row.
        ASSERT_NE(control, nullptr);
        QByteArray stored = PatternBlock();
        // Each run replaces as many bytes as it brings, so later offsets do not shift.
        for (const Bytes& b : c.stored)
            stored.replace(b.offset, b.bytes.size(), b.bytes);

        // The controls need the printer's own items before the block is read into them. Heron has
        // five paper types, positions 0 to 4, so its stored 5 has no item: the list falls back to
        // the receipt and 0 is written, where Wren W58 keeps its label and the 5.
        PlainControls controls(ControlsOf(schema, c.printer));
        SplitSetting(schema.layout, stored, controls);
        if (c.shown != nullptr) {
            // Converted to std::string so that the characters are compared and not two pointers.
            EXPECT_EQ(ValueOf(controls, *control).toStdString(), c.shown);
        }
        if (c.entered != nullptr)
            Enter(controls, *control, QString::fromLatin1(c.entered));
        // The write starts from a copy of the block that was read, since it replaces only the
        // bytes the layout owns. It takes its values from all the form's controls, not just the
        // one under test, which is why the whole block was split into them first.
        QByteArray written = stored;
        ReplacePrintSetting(schema.layout, controls, written);
        // Hex text keeps zero bytes and other unprintable ones readable when a row fails.
        EXPECT_EQ(written.mid(c.written.offset, c.written.bytes.size()).toHex(' '),
                  c.written.bytes.toHex(' '));
        // Bytes the form does not own go back as they were read.
        const std::vector<int> owned = OwnedOffsets(schema.layout);
        // Owned bytes are left out because writing may normalise them, as when the Ibis parity 12
        // goes back as 0. Any other byte must match the stored one exactly, whatever the row
        // entered.
        for (int b = 0; b < 256; ++b) {
            if (std::find(owned.begin(), owned.end(), b) == owned.end()) {
                EXPECT_EQ(written[b], stored[b]) << "byte " << b;
            }
        }
    }
}

TEST_F(EscFormSchemas, DoveLacksTheBlackMarkFeedAndKeepsPairingAt83)
{
    const std::vector<int> dove = OwnedOffsets(DoveFormSchema().layout);
    const std::vector<int> ibis = OwnedOffsets(IbisFormSchema().layout);
    // Byte 43 is the Ibis pairing flag, which Dove keeps at 83, as the pairing rows above show. A
    // count of 1, and not merely a find, also rules out an offset listed twice.
    for (int offset : {40, 41, 43}) {
        EXPECT_EQ(std::count(dove.begin(), dove.end(), offset), 0) << offset;
        EXPECT_EQ(std::count(ibis.begin(), ibis.end(), offset), 1) << offset;
    }
    EXPECT_EQ(std::count(dove.begin(), dove.end(), 83), 1);
    EXPECT_EQ(std::count(ibis.begin(), ibis.end(), 83), 0);
    EXPECT_EQ(DoveFormSchema().Control(QStringLiteral("txtMaxMarkLength")), nullptr);
    // The schema's own check has to agree that no control or field was left dangling; the problems
    // it finds are printed on failure.
    EXPECT_TRUE(FormSchemaProblems(DoveFormSchema()).isEmpty())
        << FormSchemaProblems(DoveFormSchema()).join(u'\n').toStdString();
}

TEST_F(EscFormSchemas, GullBoxesKeepTheirOwnLimits)
{
    // A number outside the limits is moved to the nearest one instead of being refused: 150
    // becomes 99 and 0 becomes 1 for stand-by, while 9 becomes 10 for power-down. Zero is within
    // the range of txtADValue and stays.
    const struct {
        const char* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"txtStandBy", "150", "99"},      {"txtStandBy", "0", "1"},    {"txtStandBy", "5", "5"},
        {"txtPowerDown", "1001", "1000"}, {"txtPowerDown", "9", "10"}, {"txtADValue", "5000", "4095"},
        {"txtADValue", "0", "0"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Taken straight from the schema, without a printer or catalogue, since the rule is part
        // of the control itself.
        const ControlSchema* box = GullFormSchema().Control(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        EXPECT_EQ(CheckValueText(QString::fromLatin1(c.typed), box->rule), QString::fromLatin1(c.kept))
            << "row " << i << " " << c.box << " " << c.typed;
    }
}

} // namespace
} // namespace ppu
