/*
 * Checks the way from a printer's name to the class name of its parameter form. A name is first
 * looked up in the catalogue's lists, which yields a list key, and the key then selects the form.
 * The first test feeds keys in directly; the second goes the whole way with a small catalogue
 * written to a temporary directory.
 */
#include "ParameterFormTable.h"
#include "ModelCatalogue.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

TEST(ParameterFormTable, EveryListLeadsToItsForm)
{
    // Two lists may share a form, as Wren and Finch do, and the empty key leads to the Plover
    // form.
    const struct {
        const char* key;
        const char* form;
    } cases[] = {
        {"Wren_ParameterSetting", "T_frmParaSet_Wren"},
        {"Finch_ParameterSetting", "T_frmParaSet_Wren"},
        {"Quail_ParameterSetting", "T_frmParaSet_Quail"},
        {"Robin_ParameterSetting", "T_frmParaSet_Robin"},
        {"Plover_ParameterSetting", "T_frmParaSet_Plover"},
        {"Ibis_ParameterSetting", "T_frmParaSet_Ibis"},
        {"Dove_ParameterSetting", "T_frmParaSet_Dove"},
        {"Gull_ParameterSetting", "T_frmParaSet_Gull"},
        {"Crane_ParameterSetting", "T_frmParaSet_Crane"},
        {"Egret_ParameterSetting", "T_frmParaSet_Egret"},
        {"", "T_frmParaSet_Plover"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterFormClassOf(QString::fromLatin1(c.key)), QString::fromLatin1(c.form)) << c.key;
}

TEST(ParameterFormTable, PrinterNameChoosesByTheFirstListHoldingIt)
{
    test::TempProgramDir dir;
    // The file must exist and SetFilesDir must be called before LoadCatalogueLists reads the
    // lists.
    dir.WriteFile(QString::fromLatin1(ModelCatalogue::TypeListFile), "[ParameterSet]\n"
                                                                     "Wren_ParameterSetting=Both,\n"
                                                                     "Plover_ParameterSetting=Both,XAB,\n"
                                                                     "Gull_ParameterSetting=AB1,\n"
                                                                     "Egret_ParameterSetting=Last\n");
    TextStore texts;
    texts.SetFilesDir(dir.FilesDir());
    ModelCatalogue catalogue(texts);
    catalogue.LoadCatalogueLists();

    // A list holds a printer if its text contains the name followed by a comma. "AB," is found
    // inside "XAB,", but not in "AB1,"; "A," occurs nowhere, and "Last" has no comma behind it, so
    // both end at the default form.
    const struct {
        const char* printer;
        const char* form;
    } cases[] = {
        {"Both", "T_frmParaSet_Wren"},                                 // Wren is tested before Plover
        {"AB", "T_frmParaSet_Plover"},                                 // the tail of XAB,
        {"AB1", "T_frmParaSet_Gull"},    {"A", "T_frmParaSet_Plover"}, // in no list
        {"Last", "T_frmParaSet_Plover"},                               // no trailing comma: not listed
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterFormClassOf(catalogue.ParameterFormListOf(QString::fromLatin1(c.printer))),
                  QString::fromLatin1(c.form))
            << c.printer;
}

} // namespace
} // namespace ppu
