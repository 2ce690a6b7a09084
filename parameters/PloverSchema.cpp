/*
 * Supplies the single static table for the Plover form, which pairs twenty controls with twenty
 * layout rows by name. The rows say where each setting sits in the block and in which order it is
 * shown and stored. One row, txtDeviceName, depends on the check box chkAutoConnect, so its read
 * order has to stay behind that of the box. Read and write orders differ for several rows and each
 * must run from 1 to 20 without gaps.
 */
#include "CodePageTables.h"
#include "FormSchemas.h"

namespace ppu {

// Bluetooth, serial and infrared ports and the printing settings of the Plover printers;
// also the form of every printer that is in no parameter form list.
const FormSchema& PloverFormSchema()
{
    // Built on the first call and kept for the life of the program. FormSchemaForPrinter and
    // AllFormSchemas hand out its address, so it must not become a local copy.
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Plover");
        s.formClass = QStringLiteral("T_frmParaSet_Plover");
        s.library = LibraryKind::Esc;
        // The names must match the layout rows below exactly. Both baud rate lists offer the same
        // items and use the same coding, but cmbBaudrate lives in byte 4 and cmbIRBaudrate in byte
        // 7. The two check boxes pass 0x55 and 0xAA to FlagCoding in opposite order, so one row
        // cannot serve as a template for the other. Bytes between the fields that no row names,
        // such as 8, 9 and 54, keep their values when the controls are stored.
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            TextControl("txtDeviceName"),
            CheckControl("chkAlwaysVisible"),
            CheckControl("chkAutoConnect"),
            ListControl("cmbBaudrate", BaudRateItems()),
            ListControl("cmbFlowControl", FlowControlItems()),
            ListControl("cmbDataBits", DataBitsItems()),
            ListControl("cmbStopBits", StopBitsItems()),
            ListControl("cmbParity", ParityItems()),
            ListControl("cmbIRBaudrate", BaudRateItems()),
            ListControl("cmbProtocol", {QStringLiteral("RAW IR"), QStringLiteral("VeyeeIR"),
                                        QStringLiteral("SW40 compatible"), QStringLiteral("IRComm")}),
            ListControl("cmbInternationalCharacter", InternationalCharsetTable()),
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
            { 4,  1, BaudRateCoding(),          {QStringLiteral("cmbBaudrate")},                8,  8},
            { 5,  1, FlowControlCoding(),       {QStringLiteral("cmbFlowControl")},             9,  9},
            { 6,  1, IndexCoding(),             {QStringLiteral("cmbProtocol")},               14, 13},
            { 7,  1, BaudRateCoding(),          {QStringLiteral("cmbIRBaudrate")},             13, 14},
            {10, 10, AsciiTextCoding(9),        {QStringLiteral("txtBTName")},                  1,  1},
            {20,  4, TextCoding(4),             {QStringLiteral("txtBTPWD")},                   2,  2},
            {26,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},                15, 15},
            {28,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},              16, 16},
            {30,  2, NumberCoding(),            {QStringLiteral("txtMaxLengthFeed")},          20, 19},
            {32,  2, NumberCoding(),            {QStringLiteral("txtMaxMarkLength")},          19, 20},
            {34,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},                17, 17},
            {37,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},                7,  6},
            {38,  1, FlagCoding(0x55, 0xAA),    {QStringLiteral("chkAutoConnect")},             4,  5},
            // The device class name shows only with auto connect on; otherwise the
            // name the printer holds is kept when the block is written back.
            {39, 15, AsciiTextCoding(15),       {QStringLiteral("txtDeviceName")},              5,  3,
                                                QStringLiteral("chkAutoConnect")},
            {55,  1, FlagCoding(0xAA, 0x55),    {QStringLiteral("chkAlwaysVisible")},           3,  4},
            {56,  1, CharacterSetCoding(),      {QStringLiteral("cmbInternationalCharacter")},  6,  7},
            {57,  1, FontSizeCoding(),          {QStringLiteral("cmbEnglishFontMode")},        18, 18},
            {58,  1, DataBitsCoding(),          {QStringLiteral("cmbDataBits")},               10, 10},
            {59,  1, ParityCoding(),            {QStringLiteral("cmbParity")},                 11, 11},
            {60,  1, IndexCoding(),             {QStringLiteral("cmbStopBits")},               12, 12},
        };
        // clang-format on
        return s;
    }();
    // The reference is shared by all callers and const; code that needs a changed layout works on
    // its own copy, as showUngated does when it clears the gates.
    return schema;
}

} // namespace ppu
