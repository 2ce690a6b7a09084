// The parameter blocks the printers leave the factory with.
#include "EngineFixture.h"
#include "ModelCatalogue.h"
#include "ParameterFamilies.h"
#include "PlainControls.h"
#include "TestLocations.h"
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
    enum class Kind { Number, Text, Digits };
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
FormSetting IpDigits(int offset)
{
    return {offset, 12, FormSetting::Kind::Digits, 0, 0, {}, 12, false};
}

// The numbers of the code page table the forms list.
const QList<int> codePages{0,  1,  2,  3,  4,  5,  13, 14, 15, 16, 17, 18, 19, 20, 21,
                           26, 32, 33, 34, 36, 37, 39, 40, 45, 46, 47, 48, 49, 50, 51,
                           52, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67};
const QList<int> fontSizes{12, 8, 9};
const QList<int> dataBits{2, 1};
const QList<int> parities{0, 8, 9};
const QList<int> flowControls{1, 2};

QList<FormSetting> ibisForm(bool dove)
{
    QList<FormSetting> settings{
        Number(4, 1, 0, 4), // serial baud rate, 9600 to 115200
        OneOf(5, flowControls),
        Text(10, 18, 16),    // Bluetooth name
        Text(28, 6, 4),      // PIN
        Word(34),            // sleep wait
        Word(36),            // power-off wait
        Word(38),            // maximum feed
        Number(42, 1, 0, 9), // density
        OneOf(45, codePages),
        OneOf(65, fontSizes),
        OneOf(66, dataBits),
        OneOf(67, parities),
        Number(68, 1, 0, 1), // stop bits
    };
    if (dove)
        settings << OneOf(83, {1, 0}); // simple pairing
    else
        settings << Word(40) << OneOf(43, {1, 0}); // maximum black-mark feed, simple pairing
    return settings;
}

QList<FormSetting> wrenForm(int paperTypes)
{
    return {
        Text(10, 16, 16),    // Bluetooth name
        Text(28, 4, 4),      // PIN
        Word(34),            // sleep wait
        Word(36),            // power-off wait
        Number(42, 1, 0, 3), // density
        OneOf(45, codePages),
        Number(78, 1, 0, paperTypes - 1), // paper type
        OneOf(88, {0, 1}),                // simple pairing, 0 = on
    };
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
    {"Ibis", ibisForm(false)},
    {"Dove", ibisForm(true)},
    {"Wren", wrenForm(6)},  // receipt, four black-mark positions, label
    {"Finch", wrenForm(4)}, // receipt, label and two more
    {"Quail",
     {Number(4, 1, 0, 4), Text(10, 18, 16), Text(28, 4, 4), Word(34), Word(36), Number(42, 1, 0, 9),
      OneOf(45, codePages), OneOf(63, {0xAA, 0x55}), OneOf(66, {0, 1}), Text(88, 4, 4)}},
    {"Robin",
     {Number(4, 1, 0, 4), Text(10, 10, 10), Text(20, 4, 4), Word(26), Word(28),
      Text(39, 15, 15, true), // host name, shown only with auto connect on
      OneOf(79, {0xFF, 0x00}), OneOf(105, {0xFF, 0x00})}},
    {"Gull",
     {Number(4, 2, 1, 99), Number(6, 2, 10, 1000), Number(8, 2, 0, 4095), Number(10, 1, 0, 4),
      Number(12, 1, 0, 1), Number(14, 1, 0, 1), OneOf(38, codePages), Text(44, 16, 15), Text(66, 6, 4),
      OneOf(75, {0, 1}), IpDigits(77)}},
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
    texts.SetFilesDir(ppu::test::BinDir() + QStringLiteral("/files/"));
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
                if (control.kind == ppu::ControlKind::NumberBox) {
                    EXPECT_NO_THROW(ppu::RequireWithinLimits(controls.Text(control.name), control.rule))
                        << qPrintable(control.name) << " shows " << qPrintable(controls.Text(control.name));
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

// Through the delivered catalogue, each virtual printer's name opens the form of the
// layout it keeps and is driven in the language it speaks.
TEST(BlockLayout, EveryVirtualPrinterOpensTheFormOfItsLayoutInItsLanguage)
{
    ppu::TextStore texts;
    texts.SetFilesDir(ppu::test::BinDir() + QStringLiteral("/files/"));
    ppu::ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();
    const auto kindOf = [](Language language) {
        switch (language) {
        case Language::Tspl:
            return ppu::ProtocolKind::Tspl;
        case Language::Cpcl:
            return ppu::ProtocolKind::Cpcl;
        case Language::Zpl:
            return ppu::ProtocolKind::Zpl;
        case Language::Esc:
            break;
        }
        return ppu::ProtocolKind::Esc;
    };
    const auto unlisted = static_cast<ppu::ProtocolKind>(-1);
    for (const PrinterFamily& family : AllFamilies()) {
        SCOPED_TRACE(qPrintable(family.printerName));
        EXPECT_EQ(ppu::FormClassForPrinter(catalogue, family.printerName),
                  QStringLiteral("T_frmParaSet_") + family.layout);
        EXPECT_EQ(catalogue.ClassifyProtocol(family.printerName, unlisted), kindOf(family.language));
    }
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
            case FormSetting::Kind::Digits: {
                // Three digits per octet, octet 1 first.
                const QByteArray digits = block.mid(setting.offset, 12);
                EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) {
                    return c >= '0' && c <= '9';
                })) << digits.toHex().constData();
                for (int octet = 0; octet < 4; ++octet) {
                    EXPECT_LE(digits.mid(octet * 3, 3).toInt(), 255) << digits.constData();
                }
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
