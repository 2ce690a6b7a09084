/*
 * Supplies the single static table that describes the Ibis parameter form. The controls list names
 * what the form offers, and the layout ties each of those names to block bytes, a coding and a
 * place in the read and write orders. SplitSetting and ReplacePrintSetting walk that layout, so
 * moving a setting means editing its row and no other code. Controls and rows meet by name string
 * alone, so a rename must be made in both lists.
 */
#include "FormSchemas.h"

namespace ppu {

// Bluetooth with simple pairing, a serial port from 9600 baud and the printing settings
// of the Ibis printers.
const FormSchema& IbisFormSchema()
{
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. Later calls return the same object, which lets callers keep its address.
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Ibis");
        s.formClass = QStringLiteral("T_frmParaSet_Ibis");
        s.library = LibraryKind::Esc;
        // DecodeSettings reports the settings in this order, which is independent of the byte
        // offsets and of the read and write orders below. The layout fields must not overlap:
        // txtBTName takes 18 bytes from 10, so it ends at 27, and txtBTPWD starts at 28.
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            CheckControl("chkSimplePairing"),
            ListControl("cmbBaudrate", BaudRateItemsFrom9600()),
            ListControl("cmbFlowControl", FlowControlItems()),
            ListControl("cmbDataBits", DataBitsItems()),
            ListControl("cmbStopBits", StopBitsItems()),
            ListControl("cmbParity", ParityItems()),
            CodePageControl("cmbCodepage"),
            ListControl("cmbDensity", NumberedItems(10)),
            ListControl("cmbEnglishFontMode", FontSizeItems()),
            NumberControl("txtStandBy"),
            NumberControl("txtPowerDown"),
            NumberControl("txtMaxLengthFeed"),
            NumberControl("txtMaxMarkLength"),
        };
        // clang-format off
        s.layout = {
            // offset width coding                  control                            read write
            { 4,  1, BaudRateCoding(),          {QStringLiteral("cmbBaudrate")},        5,  5},
            { 5,  1, FlowControlCoding(),       {QStringLiteral("cmbFlowControl")},     6,  6},
            {10, 18, AsciiTextCoding(16),       {QStringLiteral("txtBTName")},          1,  1},
            {28,  6, TextCoding(4),             {QStringLiteral("txtBTPWD")},           2,  2},
            {34,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},        10, 10},
            {36,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},      11, 11},
            {38,  2, NumberCoding(),            {QStringLiteral("txtMaxLengthFeed")},  15, 14},
            {40,  2, NumberCoding(),            {QStringLiteral("txtMaxMarkLength")},  14, 15},
            {42,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},        12, 12},
            {43,  1, FlagCoding(1, 0),          {QStringLiteral("chkSimplePairing")},   3,  3},
            {45,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},        4,  4},
            {65,  1, FontSizeCoding(),          {QStringLiteral("cmbEnglishFontMode")},13, 13},
            {66,  1, DataBitsCoding(),          {QStringLiteral("cmbDataBits")},        7,  7},
            // 0 and every value from 10 on show NONE.
            {67,  1, ParityCoding(10),          {QStringLiteral("cmbParity")},          8,  8},
            {68,  1, IndexCoding(),             {QStringLiteral("cmbStopBits")},        9,  9},
        };
        // clang-format on
        return s;
    }();
    return schema;
}

} // namespace ppu
