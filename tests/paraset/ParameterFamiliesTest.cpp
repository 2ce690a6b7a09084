#include "ParameterFamilies.h"
#include "ByteText.h"
#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "TempProgramDir.h"
#include "TestLocations.h"
#include "TextStore.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

TEST(ParameterFamilies, TheChoiceTableCoversTheCataloguesListsInItsOrder)
{
    const std::vector<ParameterFamily>& families = ParameterFamilies();
    const QStringList& keys = ModelCatalogue::ParameterFormListKeys();
    ASSERT_EQ(families.size(), static_cast<std::size_t>(keys.size()));
    for (std::size_t i = 0; i < families.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << " " << families[i].listKey);
        EXPECT_EQ(QString::fromLatin1(families[i].listKey), keys[static_cast<qsizetype>(i)]);
        if (families[i].schema != nullptr) {
            EXPECT_EQ(families[i].schema()->formClass, QString::fromLatin1(families[i].formClass));
        }
    }
}

TEST(ParameterFamilies, PrinterNameChoosesByTheFirstListHoldingIt)
{
    test::TempProgramDir dir;
    dir.WriteFile(QString::fromLatin1(ModelCatalogue::TypeListFile), "[ParameterSet]\n"
                                                                     "Wren_ParameterSetting=Both,\n"
                                                                     "Finch_ParameterSetting=F1,\n"
                                                                     "Plover_ParameterSetting=Both,XAB,P1,\n"
                                                                     "Gull_ParameterSetting=AB1,\n"
                                                                     "Egret_ParameterSetting=Last\n");
    TextStore texts;
    texts.SetFilesDir(dir.FilesDir());
    ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();

    const struct {
        const char* printer;
        const char* form;
    } cases[] = {
        {"Both", "T_frmParaSet_Wren"},   // Wren is tested before Plover
        {"F1", "T_frmParaSet_Wren"},     // the Finch list gets the Wren form too
        {"AB", "T_frmParaSet_Plover"},   // the tail of XAB,
        {"AB1", "T_frmParaSet_Gull"},    //
        {"A", "T_frmParaSet_Plover"},    // in no list
        {"Last", "T_frmParaSet_Plover"}, // no trailing comma: not listed
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.printer);
        const QString printer = QString::fromLatin1(c.printer);
        EXPECT_EQ(FormClassForPrinter(catalogue, printer), QString::fromLatin1(c.form));
        // A printer gets the schema of its own form or none, never another family's.
        const FormSchema* schema = FormSchemaForPrinter(catalogue, printer);
        if (schema != nullptr) {
            EXPECT_EQ(schema->formClass, QString::fromLatin1(c.form));
        }
    }
    EXPECT_EQ(FormSchemaForPrinter(catalogue, QStringLiteral("A")), &PloverFormSchema());
}

// The delivered catalogue: every printer opens a form that exchanges the block in the
// printer's own command language, and an ESC printer in no list keeps the default form
// in use.
TEST(ParameterFamilies, EveryDeliveredPrinterGetsAFormOfItsOwnLanguage)
{
    const QString files = test::SourceDir() + QStringLiteral("/files/");
    TextStore texts;
    texts.SetFilesDir(files);
    ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();
    const QStringList printers = LoadUtf8Lines(files + QStringLiteral("CompanyPrinterList_Mobile.txt"));
    ASSERT_FALSE(printers.isEmpty());

    // The library each form exchanges the block with (also for forms not in this build).
    const auto formLibrary = [](const QString& formClass) {
        if (formClass == u"T_frmParaSet_Crane")
            return LibraryKind::Cpcl;
        if (formClass == u"T_frmParaSet_Egret")
            return LibraryKind::Tspl;
        return LibraryKind::Esc;
    };
    const auto unlisted = static_cast<ProtocolKind>(-1);
    int escPrintersOnTheDefault = 0;
    for (const QString& printer : printers) {
        SCOPED_TRACE(printer.toStdString());
        const ProtocolKind kind = catalogue.ClassifyProtocol(printer, unlisted);
        const LibraryKind language = kind == ProtocolKind::Tspl   ? LibraryKind::Tspl
                                     : kind == ProtocolKind::Cpcl ? LibraryKind::Cpcl
                                                                  : LibraryKind::Esc; // ESC and ZPL
        const QString formClass = FormClassForPrinter(catalogue, printer);
        EXPECT_EQ(formLibrary(formClass), language) << formClass.toStdString();
        if (const FormSchema* schema = FormSchemaForPrinter(catalogue, printer)) {
            EXPECT_EQ(schema->library, formLibrary(formClass));
        }
        if (catalogue.ParameterFormListOf(printer).isEmpty() && kind == ProtocolKind::Esc)
            ++escPrintersOnTheDefault;
    }
    EXPECT_GT(escPrintersOnTheDefault, 0);
}

} // namespace
} // namespace ppu
