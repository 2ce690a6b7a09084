#include "FormSchemas.h"

namespace ppu {

// Bluetooth with the PIN prompt, the printing settings, an AD threshold and the network
// address of the Gull printers. The wait times are in minutes.
const FormSchema& GullFormSchema()
{
    static const FormSchema schema = [] {
        // An address part keeps what was typed when it is left; the write refuses a
        // part outside 0-255.
        const NumericRule octet{0, 255, false, false};
        FormSchema s;
        s.family = QStringLiteral("Gull");
        s.formClass = QStringLiteral("T_frmParaSet_Gull");
        s.library = LibraryKind::Esc;
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            CheckControl("chkImportPassword"),
            CodePageControl("cmbCodepage"),
            ListControl("cmbDensity", NumberedItems(5)),
            ListControl("cmbMenuLanguage", {QStringLiteral("English"), QStringLiteral("Chinese")}),
            ListControl("cmbPaperType", {QStringLiteral("Fax"), QStringLiteral("A4")}),
            NumberControl("txtStandBy", {1, 99}),
            NumberControl("txtPowerDown", {10, 1000}),
            NumberControl("txtADValue", {0, 4095}),
            NumberControl("txtIP1", octet),
            NumberControl("txtIP2", octet),
            NumberControl("txtIP3", octet),
            NumberControl("txtIP4", octet),
        };
        // clang-format off
        s.layout = {
            // offset width coding                  control                            read write
            { 4,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},         1,  1},
            { 6,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},       2,  2},
            { 8,  2, NumberCoding(),            {QStringLiteral("txtADValue")},         3,  3},
            {10,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},         4,  4},
            {12,  1, IndexCoding(),             {QStringLiteral("cmbMenuLanguage")},    5,  5},
            {14,  1, IndexCoding(),             {QStringLiteral("cmbPaperType")},       6,  6},
            {38,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},        7,  7},
            {44, 16, AsciiTextCoding(15),       {QStringLiteral("txtBTName")},          8,  8},
            {66,  6, TextCoding(4),             {QStringLiteral("txtBTPWD")},           9,  9},
            // Ticked (prompt for the PIN when pairing) is stored as 0.
            {75,  1, FlagCoding(0, 1),          {QStringLiteral("chkImportPassword")}, 10, 10},
            {77, 12, IpAddressCoding(),         {QStringLiteral("txtIP1"), QStringLiteral("txtIP2"),
                                                 QStringLiteral("txtIP3"), QStringLiteral("txtIP4")},
                                                                                       11, 11},
        };
        // clang-format on
        return s;
    }();
    return schema;
}

} // namespace ppu
