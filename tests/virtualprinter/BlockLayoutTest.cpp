// The parameter blocks the printers leave the factory with.
#include "EngineFixture.h"
#include "ModelCatalogue.h"
#include "ParameterFamilies.h"
#include "PlainControls.h"
#include "TextStore.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <gtest/gtest.h>

using namespace vprinter;

namespace {

TEST(BlockLayout, EveryFamilyStartsWithAnIntactBlockWhoseFieldsFitAndDoNotOverlap)
{
    for (const PrinterFamily& family : AllFamilies()) {
        const QByteArray block = Block::Factory(family);
        EXPECT_TRUE(Block::IsValid(block)) << qPrintable(family.name);
        QByteArray taken(Block::Size, '\0');
        for (const BlockField& field : family.fields) {
            EXPECT_GE(field.offset, 1) << qPrintable(family.name + " " + field.name);
            EXPECT_LE(field.offset + field.width, 254) << qPrintable(family.name + " " + field.name);
            for (int i = field.offset; i < field.offset + field.width && i < Block::Size; ++i) {
                EXPECT_EQ(taken[i], '\0')
                    << qPrintable(family.name + " " + field.name) << " overlaps at " << i;
                taken[i] = 1;
            }
        }
    }
}

// Factory bytes at the offsets where each family's parameter form looks for them,
// each a value the form shows as a real choice (not a fallback item).
TEST(BlockLayout, FactoryValuesSitAtEachFamilysOffsets)
{
    const struct {
        const char* family;
        int offset;
        const char* hex;
    } cases[] = {
        {"Plover", 10, "506c6f766572503538"},     // Bluetooth name PloverP58, read width 9
        {"Plover", 20, "30303030"},               // PIN
        {"Plover", 26, "2c01"},                   // sleep 300 s
        {"Plover", 55, "aa"},                     // always visible: on
        {"Plover", 57, "0c"},                     // font 12x24
        {"Ibis", 43, "01"},                       // simple pairing (Ibis offset)
        {"Dove", 83, "01"},                       // simple pairing (Dove offset)
        {"Dove", 43, "00"},                       // not a Dove setting
        {"Wren", 42, "01"},                       // density, one of four items
        {"Wren", 88, "00"},                       // simple pairing on is stored as 0
        {"Finch", 10, "46696e63682d463538"},      // Finch-F58 in the Wren layout
        {"Quail", 66, "01"},                      // paper type receipt
        {"Robin", 105, "ff"},                     // simple pairing on
        {"Gull", 4, "1e00"},                      // sleep 30 min (1-99)
        {"Gull", 6, "7800"},                      // power-down 120 min (10-1000)
        {"Gull", 77, "313932313638303031313030"}, // IP address digits
        {"Crane", 212, "3c"},                     // label PWM 60 (0-100)
        {"Egret", 34, "1e"},                      // sleep 30 s, an item of the list
        {"Egret", 42, "03"},                      // density coded 2..4
        {"Egret", 138, "3000"},                   // feed after positioning 2 mm in 1/24 mm
        {"Kite", 10, "4b6974652d5a34"},           // the ZPL printer uses the Plover layout
    };
    for (const auto& c : cases) {
        const QByteArray block = Block::Factory(*FindFamily(QString::fromLatin1(c.family)));
        const QByteArray expected = QByteArray::fromHex(c.hex);
        EXPECT_EQ(block.mid(c.offset, expected.size()).toHex(), expected.toHex())
            << c.family << " @" << c.offset;
    }
}

// One setting as the family's parameter form reads it: where it sits and which
// stored values the form shows as a real choice rather than a fallback.
struct FormSetting {
    enum class Kind { Number, Text };
    int offset = 0;
    int width = 1;
    Kind kind = Kind::Number;
    int low = 0; // Number: the values the form offers ...
    int high = 0;
    QList<int> choices; // ... or, when given, only these
    int readWidth = 0;  // Text: the bytes the form reads back
    bool mayBeEmpty = false;
};

FormSetting Number(int offset, int width, int low, int high)
{
    return {offset, width, FormSetting::Kind::Number, low, high, {}, 0, false};
}
FormSetting Word(int offset)
{
    return Number(offset, 2, 0, 65535);
}
FormSetting OneOf(int offset, QList<int> choices)
{
    return {offset, 1, FormSetting::Kind::Number, 0, 0, std::move(choices), 0, false};
}
FormSetting Text(int offset, int width, int readWidth, bool mayBeEmpty = false)
{
    return {offset, width, FormSetting::Kind::Text, 0, 0, {}, readWidth, mayBeEmpty};
}
// Feed after positioning and print distance of the first page: whole millimetres
// from 0 to 10, stored in 1/24 mm.
FormSetting Millimetres(int offset)
{
    QList<int> values;
    for (int mm = 0; mm <= 10; ++mm)
        values << mm * 24;
    return {offset, 2, FormSetting::Kind::Number, 0, 0, values, 0, false};
}

// What every family's block holds where its parameter form looks, each setting in
// the form's own terms: the engine's layout must name exactly these places, and a
// printer fresh from the factory must show a real choice in every one of them.
// Families whose form the utility does not carry yet; the others are checked against the
// utility's own form specs below.
const struct {
    const char* family;
    QList<FormSetting> settings;
} formLayouts[] = {
    {"Crane",
     {Text(10, 16, 16), Text(28, 6, 4), Word(34), Word(36), Number(42, 1, 0, 3), Number(64, 1, 0, 15),
      Number(78, 1, 0, 5), Number(212, 1, 0, 100)}},
    {"Egret",
     {Text(10, 16, 16), Text(28, 6, 4), OneOf(34, {0, 10, 20, 30, 40, 50, 60}), Word(36),
      OneOf(42, {2, 3, 4}), Number(78, 1, 0, 5), Millimetres(138), Millimetres(140), Number(161, 1, 0, 5),
      OneOf(238, {0, 1})}},
};

TEST(BlockLayout, EveryFamilyKeepsItsSettingsWhereItsParameterFormLooks)
{
    QStringList covered;
    for (const auto& form : formLayouts) {
        const PrinterFamily* family = FindFamily(QString::fromLatin1(form.family));
        ASSERT_NE(family, nullptr) << form.family;
        covered << family->name;
        QList<QPair<int, int>> engine;
        for (const BlockField& field : family->fields)
            engine << qMakePair(field.offset, field.width);
        QList<QPair<int, int>> expected;
        for (const FormSetting& setting : form.settings)
            expected << qMakePair(setting.offset, setting.width);
        std::sort(engine.begin(), engine.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(engine, expected) << form.family;
    }
    for (const ppu::FormSpec* spec : ppu::AllFormSpecs()) {
        for (const PrinterFamily& family : AllFamilies()) {
            if (family.layout == spec->family)
                covered << family.name;
        }
    }
    for (const PrinterFamily& family : AllFamilies()) {
        EXPECT_TRUE(covered.contains(family.name)) << qPrintable(family.name) << " has no form layout here";
    }
}

// The utility's own parameter forms read a factory block as real choices: the block
// shown in the form's controls and stored back is byte for byte the same, so no setting
// fell back to a default item. The engine keeps its settings exactly where the form looks.
TEST(BlockLayout, TheUtilitysFormsReadEveryFactoryBlockAsRealChoices)
{
    ppu::TextStore texts;
    texts.SetFilesDir(qEnvironmentVariable("PPU_BIN_DIR") + QStringLiteral("/files/"));
    texts.LanguageId = QStringLiteral("1033");
    texts.LoadGlobalTexts();
    ppu::ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();
    int checked = 0;
    for (const ppu::FormSpec* spec : ppu::AllFormSpecs()) {
        for (const PrinterFamily& family : AllFamilies()) {
            if (family.layout != spec->family)
                continue;
            SCOPED_TRACE(qPrintable(family.name + QStringLiteral(" in the ") + spec->formClass));
            ++checked;
            QList<QPair<int, int>> engine, form;
            for (const BlockField& field : family.fields)
                engine << qMakePair(field.offset, field.width);
            for (const ppu::FieldRow& row : spec->layout)
                form << qMakePair(row.offset, row.width);
            std::sort(engine.begin(), engine.end());
            std::sort(form.begin(), form.end());
            EXPECT_EQ(engine, form);

            const QString printer = family.printerName;
            const QByteArray factory = Block::Factory(family);
            ppu::PlainControls controls(ppu::ControlsFor(*spec, {printer, catalogue, texts}));
            ppu::SplitSetting(spec->layout, factory, controls);
            for (const ppu::ControlSpec& control : spec->controls) {
                if (control.kind == ppu::ControlKind::List) {
                    EXPECT_GE(controls.Index(control.name), 0)
                        << qPrintable(control.name) << " shows no item";
                }
            }
            QByteArray stored = factory;
            ppu::ReplacePrintSetting(spec->layout, controls, stored);
            for (int i = 0; i < Block::Size; ++i) {
                EXPECT_EQ(static_cast<unsigned char>(stored[i]), static_cast<unsigned char>(factory[i]))
                    << "byte " << i;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(BlockLayout, AFactoryBlockShowsARealChoiceInEverySettingOfItsForm)
{
    for (const auto& form : formLayouts) {
        const QByteArray block = Block::Factory(*FindFamily(QString::fromLatin1(form.family)));
        const auto byteAt = [&](int i) { return static_cast<unsigned char>(block[i]); };
        for (const FormSetting& setting : form.settings) {
            SCOPED_TRACE(std::string(form.family) + " @" + std::to_string(setting.offset));
            switch (setting.kind) {
            case FormSetting::Kind::Number: {
                const int value = setting.width == 1
                                      ? byteAt(setting.offset)
                                      : byteAt(setting.offset) | (byteAt(setting.offset + 1) << 8);
                if (setting.choices.isEmpty()) {
                    EXPECT_GE(value, setting.low);
                    EXPECT_LE(value, setting.high);
                } else {
                    EXPECT_TRUE(setting.choices.contains(value)) << "value " << value;
                }
                break;
            }
            case FormSetting::Kind::Text: {
                // Read back up to the first byte of 32 or less, as the form does; the
                // text must come back whole and the rest of the field be zero.
                int length = 0;
                while (length < setting.width && byteAt(setting.offset + length) > 0x20)
                    ++length;
                EXPECT_LE(length, setting.readWidth);
                EXPECT_TRUE(setting.mayBeEmpty || length > 0);
                for (int i = length; i < setting.width; ++i)
                    EXPECT_EQ(byteAt(setting.offset + i), 0) << "byte " << i << " of the field";
                break;
            }
            }
        }
    }
}

TEST(BlockLayout, ChecksumIsTheLittleEndianByteSumOfTheFirst254Bytes)
{
    QByteArray block(Block::Size, '\0');
    block[0] = static_cast<char>(Block::Marker);
    Block::Seal(block);
    EXPECT_EQ(block.mid(254).toHex(), "7800");
    EXPECT_TRUE(Block::IsValid(block));

    QByteArray wrongMarker = block;
    wrongMarker[0] = 0x79;
    Block::Seal(wrongMarker);
    EXPECT_FALSE(Block::IsValid(wrongMarker));
    QByteArray wrongSum = block;
    wrongSum[255] = 1;
    EXPECT_FALSE(Block::IsValid(wrongSum));
    EXPECT_FALSE(Block::IsValid(block.left(255)));
}

TEST(BlockLayout, DecodedSettingsFollowTheFamilysLayout)
{
    const PrinterFamily& gull = *FindFamily(QStringLiteral("Gull"));
    QByteArray block = Block::Factory(gull);
    Block::Put(gull, block, QStringLiteral("bluetoothName"), QStringLiteral("AB CD"));
    Block::Put(gull, block, QStringLiteral("adThreshold"), 4095);
    const QJsonObject settings = Block::Decode(gull, block);
    EXPECT_EQ(settings.value("bluetoothName").toString(), "AB"); // a stored name ends at a blank
    EXPECT_EQ(settings.value("adThreshold").toInt(), 4095);
    EXPECT_EQ(settings.value("ipAddress").toString(), "192168001100");
    EXPECT_EQ(block.mid(8, 2).toHex(), "ff0f");
}

TEST(BlockLayout, FamiliesAreFoundByFamilyOrPrinterName)
{
    EXPECT_EQ(FindFamily(QStringLiteral("egret"))->name, "Egret");
    EXPECT_EQ(FindFamily(QStringLiteral("Kite Z4"))->language, Language::Zpl);
    EXPECT_EQ(FindFamily(QStringLiteral("Crane C3"))->language, Language::Cpcl);
    EXPECT_EQ(FindFamily(QStringLiteral("Finch"))->layout, "Wren");
    EXPECT_EQ(FindFamily(QStringLiteral("Heron")), nullptr);
}

} // namespace
