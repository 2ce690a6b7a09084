#include "FormSchemas.h"

namespace ppu {

// The TSPL label printers: Bluetooth, density, paper type and sensor, feeding, sleep and
// power-down times.
const FormSchema& EgretFormSchema()
{
    static const FormSchema schema = [] {
        // The feed lengths are whole millimetres up to 10, kept in 1/24 mm; the power-down
        // time is a 16-bit number of minutes. Each box takes a minus sign, which leaving
        // the box turns into the lower limit.
        const NumericRule millimetres{0, 10, true, true};
        const NumericRule minutes{0, 65535, true, true};
        FormSchema s;
        s.family = QStringLiteral("Egret");
        s.formClass = QStringLiteral("T_frmParaSet_Egret");
        s.library = LibraryKind::Tspl;
        s.blockRead = BlockRead::OwnPortDrained;
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            LocalizedListControl("cmbDensity", {QStringLiteral("_DensityA"), QStringLiteral("_DensityB"),
                                                QStringLiteral("_DensityC")}),
            LocalizedListControl("cmbPaperType", {QStringLiteral("FormParaSet_Egret_cmbPaperType_Item1"),
                                                  QStringLiteral("FormParaSet_Egret_cmbPaperType_Item2"),
                                                  QStringLiteral("FormParaSet_Egret_cmbPaperType_Item3"),
                                                  QStringLiteral("FormParaSet_Egret_cmbPaperType_Item4"),
                                                  QStringLiteral("FormParaSet_Egret_cmbPaperType_Item5"),
                                                  QStringLiteral("FormParaSet_Egret_cmbPaperType_Item6")}),
            // The photoelectric sensor.
            LocalizedListControl("ComboBox2", {QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item1"),
                                               QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item2"),
                                               QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item3"),
                                               QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item4"),
                                               QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item5"),
                                               QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item6")}),
            // Paper feed after closing the cover.
            LocalizedListControl("ComboBox1", {QStringLiteral("_Disable"), QStringLiteral("_Enable")}),
            ListControl("cmbStandBy", {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20"),
                                       QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
                                       QStringLiteral("60")}),
            NumberControl("txtPowerDown", minutes),
            NumberControl("txtFirstPageFeed", millimetres),
            NumberControl("txtFeedAfterLocation", millimetres),
        };
        // clang-format off
        s.layout = {
            // offset width coding             control                                 read write
            { 10, 16, TextCoding(16),      {QStringLiteral("txtBTName")},                 1,  1},
            { 28,  6, TextCoding(4),       {QStringLiteral("txtBTPWD")},                  2,  2},
            // Seconds, stored as the item's number; a value no item shows reads as "0".
            { 34,  1, ItemNumberCoding(),  {QStringLiteral("cmbStandBy")},                3,  3},
            { 36,  2, NumberCoding(),      {QStringLiteral("txtPowerDown")},              4,  4},
            // The three densities are the printer's levels 2 to 4.
            { 42,  1, IndexCoding(2),      {QStringLiteral("cmbDensity")},                5,  5},
            { 78,  1, IndexCoding(),       {QStringLiteral("cmbPaperType")},              6,  6},
            {138,  2, NumberCoding(24),    {QStringLiteral("txtFeedAfterLocation")},      7,  7},
            {140,  2, NumberCoding(24),    {QStringLiteral("txtFirstPageFeed")},          8,  8},
            {161,  1, IndexCoding(),       {QStringLiteral("ComboBox2")},                 9,  9},
            {238,  1, IndexCoding(),       {QStringLiteral("ComboBox1")},                10, 10},
        };
        // clang-format on
        return s;
    }();
    return schema;
}

} // namespace ppu
