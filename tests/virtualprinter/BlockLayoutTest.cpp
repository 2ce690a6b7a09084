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

// The utility's own parameter forms read every family's factory block as real choices:
// the block shown in the form's controls and stored back is byte for byte the same, so no
// setting fell back to a default item, and every number lies within its box's limits.
// The engine keeps its settings exactly where the form looks.
TEST(BlockLayout, TheUtilitysFormsReadEveryFactoryBlockAsRealChoices)
{
    ppu::TextStore texts;
    texts.SetFilesDir(ppu::test::BinDir() + QStringLiteral("/files/"));
    texts.LanguageId = QStringLiteral("1033");
    texts.LoadGlobalTexts();
    ppu::ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();
    QStringList checked;
    for (const ppu::FormSchema* schema : ppu::AllFormSchemas()) {
        for (const PrinterFamily& family : AllFamilies()) {
            if (family.layout != schema->family)
                continue;
            SCOPED_TRACE(qPrintable(family.name + QStringLiteral(" in the ") + schema->formClass));
            checked << family.name;
            QList<QPair<int, int>> engine, form;
            for (const BlockField& field : family.fields)
                engine << qMakePair(field.offset, field.width);
            for (const ppu::FieldRow& row : schema->layout)
                form << qMakePair(row.offset, row.width);
            std::sort(engine.begin(), engine.end());
            std::sort(form.begin(), form.end());
            EXPECT_EQ(engine, form);

            const QString printer = family.printerName;
            const QByteArray factory = Block::Factory(family);
            ppu::PlainControls controls(ppu::ControlsFor(*schema, {printer, catalogue, texts}));
            ppu::SplitSetting(schema->layout, factory, controls);
            for (const ppu::ControlSchema& control : schema->controls) {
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
            ppu::ReplacePrintSetting(schema->layout, controls, stored);
            for (int i = 0; i < Block::Size; ++i) {
                EXPECT_EQ(static_cast<unsigned char>(stored[i]), static_cast<unsigned char>(factory[i]))
                    << "byte " << i;
            }
        }
    }
    for (const PrinterFamily& family : AllFamilies())
        EXPECT_TRUE(checked.contains(family.name))
            << qPrintable(family.name) << " is read by no form of the utility";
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
