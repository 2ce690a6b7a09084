/*
 * These tests write small INI-style files into a temporary program directory and check what the
 * catalogue concludes from them about a printer name: its protocol, paper width, model, parameter
 * form and offered features. The catalogue reads through a TextStore, so the store must know the
 * files directory before LoadCatalogueLists runs. Several names stand in two lists on purpose,
 * which makes the order in which lists are tested visible. Fallback values passed in differ from
 * the expected answer, so that a hit in a list can be told from a miss.
 */
#include "ModelCatalogue.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <gtest/gtest.h>

using ppu::ModelCatalogue;

namespace {

TEST(IsListed, IsAPlainCaseSensitiveSubstringTestOfNameAndComma)
{
    // The text searched for is the name with a comma after it. "B" is not in "A,B" because "B,"
    // does not occur there, while "AB," does contain "B,". An empty name turns into a lone comma,
    // so it is found in "A," but not in an empty list.
    const struct {
        const char* list;
        const char* name;
        bool listed;
    } cases[] = {
        {"A,B", "A", true},
        {"A,B", "B", false}, // the last name needs its comma
        {"AB,", "B", true},  // a tail of a longer name is found
        {"A,B,", "a", false},
        {"", "A", false},
        {"A,", "", true},
        {"", "", false},
        {"Plover P58,Egret E4,", "Egret E4", true},
        {"Plover P58,", "Plover P5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelCatalogue::IsListed(c.list, c.name), c.listed) << c.list << " / " << c.name;
}

class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Both" stands under TSPL and CPCL, so its answer depends on which list is tested first.
        dir.WriteFile(ModelCatalogue::ProtocolFile, "[Protocol]\nTSPL=Both,Label,\nESC=Receipt,\n"
                                                    "CPCL=Both,Mobile,\nZPL=Zebraish,\n");
        // "Both" has two paper widths and "Shared" two parameter forms, again to show the order.
        // The font packet entry is in lower case for the test that asks in capitals.
        dir.WriteFile(
            ModelCatalogue::TypeListFile,
            "[ParameterSet]\nPaperWidth56=Narrow,\nPaperWidth80=Wide,Both,\nPaperWidth108=Both,Large,\n"
            "FontPacket1024B=modelx,\nWren_ParameterSetting=W1,Shared,\nEgret_ParameterSetting=Shared,E1,\n"
            "Plover_ParameterSetting=P1,\nSnipe=S1,\n");
        // "Empty" has a key without a value, the other way to have no model besides having no key.
        dir.WriteFile(ModelCatalogue::MapFile, "[Map]\nReceipt=LM-58\nEmpty=\n");
        store.SetFilesDir(dir.FilesDir());
        catalogue.LoadCatalogueLists();
    }
    ppu::test::TempProgramDir dir;
    ppu::TextStore store;
    // Declared after the store because members are built in that order and the constructor takes
    // the store. The store has no directory yet at this point; SetUp sets it before the lists are
    // loaded.
    ModelCatalogue catalogue{store};
};

TEST_F(CatalogueFixture, ClassifiesByTheFirstMatchingListAndKeepsTheKindOtherwise)
{
    EXPECT_EQ(catalogue.ClassifyProtocol("Both", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Tspl);
    EXPECT_EQ(catalogue.ClassifyProtocol("Receipt", ppu::ProtocolKind::Tspl), ppu::ProtocolKind::Esc);
    EXPECT_EQ(catalogue.ClassifyProtocol("Mobile", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Cpcl);
    EXPECT_EQ(catalogue.ClassifyProtocol("Zebraish", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Zpl);
    // The same unknown name is asked with two different kinds, so a fixed default could not pass
    // both checks.
    EXPECT_EQ(catalogue.ClassifyProtocol("Unknown", ppu::ProtocolKind::Tspl), ppu::ProtocolKind::Tspl);
    EXPECT_EQ(catalogue.ClassifyProtocol("Unknown", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Esc);
}

TEST_F(CatalogueFixture, PaperWidthModelAndFontPacketLookups)
{
    EXPECT_EQ(catalogue.PaperWidthOf("Narrow"), "56");
    EXPECT_EQ(catalogue.PaperWidthOf("Both"), "80") << "80 is tested before 108";
    EXPECT_EQ(catalogue.PaperWidthOf("Large"), "108");
    // A name in none of the width lists gets 48.
    EXPECT_EQ(catalogue.PaperWidthOf("Unlisted"), "48");

    EXPECT_EQ(catalogue.ModelOf("Receipt"), "LM-58");
    EXPECT_TRUE(catalogue.ModelOf("Empty").isEmpty());
    EXPECT_TRUE(catalogue.ModelOf("Unlisted").isEmpty());

    // Unlike IsListed, this lookup ignores case. It still needs the whole name: "model" fails
    // because "modelx," does not contain "model,".
    EXPECT_TRUE(catalogue.UsesFontPacket1024B("MODELX"));
    EXPECT_TRUE(catalogue.UsesFontPacket1024B("modelx"));
    EXPECT_FALSE(catalogue.UsesFontPacket1024B("model"));
}

TEST_F(CatalogueFixture, ParameterFormListsAreTestedInOrder)
{
    EXPECT_EQ(catalogue.ParameterFormListOf("Shared"), "Wren_ParameterSetting");
    EXPECT_EQ(catalogue.ParameterFormListOf("E1"), "Egret_ParameterSetting");
    EXPECT_EQ(catalogue.ParameterFormListOf("P1"), "Plover_ParameterSetting");
    EXPECT_TRUE(catalogue.ParameterFormListOf("Nobody").isEmpty()) << "such printers get the Plover form";
    EXPECT_TRUE(catalogue.IsSnipe("S1"));
    EXPECT_FALSE(catalogue.IsSnipe("W1"));
}

TEST_F(CatalogueFixture, ListsAreReadOnceWhileMapAndWidthsAreReadWhenUsed)
{
    dir.WriteFile(ModelCatalogue::ProtocolFile, "[Protocol]\nZPL=Both,\n");
    dir.WriteFile(ModelCatalogue::MapFile, "[Map]\nReceipt=LM-80Q\n");
    // "Narrow" moves from the 56 list to the 108 list without a new LoadCatalogueLists, so the
    // answer "108" can come just from reading the file again.
    dir.WriteFile(ModelCatalogue::TypeListFile, "[ParameterSet]\nPaperWidth108=Narrow,\n");
    EXPECT_EQ(catalogue.ClassifyProtocol("Both", ppu::ProtocolKind::Esc), ppu::ProtocolKind::Tspl);
    EXPECT_EQ(catalogue.ModelOf("Receipt"), "LM-80Q");
    EXPECT_EQ(catalogue.PaperWidthOf("Narrow"), "108");
}

TEST(CatalogueFeatures, ThreeListsShowAButtonThreeHideOneAndTheRestAreAlwaysOffered)
{
    using ppu::PrinterFeature;
    ppu::test::TempProgramDir dir;
    dir.WriteFile(ModelCatalogue::TypeListFile,
                  "[ParameterSet]\nIsbtnTempletManage=Full,\nIsbtnHeadFeed=Full,\n"
                  "IsbtnDownloadImages=Full,\nNIsbtnSetCodepage=Few,\n"
                  "NIsbtnPrintConfigInfo=Few,\nNIsbtnDownloadFont=Few,\n");
    ppu::TextStore store;
    store.SetFilesDir(dir.FilesDir());
    ModelCatalogue catalogue(store);
    catalogue.LoadCatalogueLists();

    using F = PrinterFeature;
    const QList<F> always{F::PrintText, F::ParameterSetting, F::CommandTest};
    // For these features a list entry takes the button away, so a name missing from the lists
    // keeps them. For the next group an entry is what grants the feature.
    const QList<F> hiddenByList{F::CodePage, F::ConfigPage, F::DownloadFont};
    const QList<F> shownByList{F::FileManagement, F::PrintLength, F::DownloadImages};
    const struct {
        const char* name;
        QList<F> offered;
    } cases[] = {
        {"Plain", always + hiddenByList},
        {"Full", always + hiddenByList + shownByList},
        {"Few", always},
        {"Ful", always + hiddenByList}, // listed means the whole name and its comma
    };
    for (const auto& c : cases) {
        const ppu::PrinterFeatureSet features = catalogue.FeaturesOf(QString::fromLatin1(c.name));
        // Going through the full set also catches a feature offered by mistake, not just one that
        // is missing.
        for (F feature : ppu::PrinterFeatureSet::All())
            EXPECT_EQ(features.Has(feature), c.offered.contains(feature))
                << c.name << " / " << ppu::FeatureWord(feature).toStdString();
    }
}

TEST(CatalogueFeatures, EveryFeatureHasAWordOfItsOwn)
{
    QStringList words;
    for (ppu::PrinterFeature feature : ppu::PrinterFeatureSet::All())
        words << ppu::FeatureWord(feature);
    // Comparing the whole list fixes the order of All() as well as the words.
    EXPECT_EQ(words, (QStringList{"print-text", "codepage", "config-page", "font", "files", "param",
                                  "print-length", "console", "images"}));
}

TEST(CatalogueMissingFiles, GiveEmptyListsAndDefaults)
{
    ppu::test::TempProgramDir dir;
    ppu::TextStore store;
    store.SetFilesDir(dir.FilesDir());
    ModelCatalogue catalogue(store);
    catalogue.LoadCatalogueLists();
    // With no files there is nothing to match, so the kind passed in comes back.
    EXPECT_EQ(catalogue.ClassifyProtocol("Any", ppu::ProtocolKind::Cpcl), ppu::ProtocolKind::Cpcl);
    EXPECT_EQ(catalogue.PaperWidthOf("Any"), "48");
    EXPECT_FALSE(ModelCatalogue::IsListed(catalogue.IsbtnHeadFeed, "Any"));
}

} // namespace
