/*
 * Supplies the single static table for the Quail form, with ten controls bound by name to ten
 * layout rows. No row is gated, so storing writes every field of the table, whatever the check box
 * says. Control names recur in other forms at other places: txtDeviceName has 4 bytes at 88 here,
 * but 15 bytes at 39 on the Plover form, so rows cannot be copied between the two.
 */
#include "FormSchemas.h"

namespace ppu {

// Bluetooth with device class and visibility, and the printing settings of the Quail
// printers.
const FormSchema& QuailFormSchema()
{
    // Filled once, on the first call; each later call returns the same object.
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Quail");
        s.formClass = QStringLiteral("T_frmParaSet_Quail");
        s.library = LibraryKind::Esc;
        // The two paper types are given as text keys rather than finished words. A new control
        // needs a layout row too, otherwise ChangeSetting refuses it as not written.
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            TextControl("txtDeviceName"),
            CheckControl("chkAlwaysVisible"),
            LocalizedListControl("cmbPaperType",
                                 {QStringLiteral("_PaperType_Label"), QStringLiteral("_PaperType_Receipt")}),
            CodePageControl("cmbCodepage"),
            ListControl("cmbBaudrate", BaudRateItemsFrom9600()),
            ListControl("cmbDensity", NumberedItems(10)),
            NumberControl("txtStandBy"),
            NumberControl("txtPowerDown"),
        };
        // clang-format off
        s.layout = {
            // offset width coding                  control                            read write
            { 4,  1, BaudRateCoding(),          {QStringLiteral("cmbBaudrate")},        5,  5},
            {10, 18, AsciiTextCoding(16),       {QStringLiteral("txtBTName")},          1,  1},
            {28,  4, TextCoding(4),             {QStringLiteral("txtBTPWD")},           2,  2},
            {34,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},         6,  6},
            {36,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},       7,  7},
            {42,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},         9,  8},
            {45,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},        8,  9},
            {63,  1, FlagCoding(0xAA, 0x55),    {QStringLiteral("chkAlwaysVisible")},   4,  4},
            {66,  1, IndexCoding(),             {QStringLiteral("cmbPaperType")},      10, 10},
            {88,  4, TextCoding(4),             {QStringLiteral("txtDeviceName")},      3,  3},
        };
        // clang-format on
        return s;
    }();
    return schema;
}

} // namespace ppu
