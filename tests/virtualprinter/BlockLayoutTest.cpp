// The parameter blocks the printers leave the factory with.
#include "EngineFixture.h"

#include <QJsonObject>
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
