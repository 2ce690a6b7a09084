#include "FormSchemas.h"

namespace ppu {

// Bluetooth with host name, pairing and auto connect, the serial baud rate and the wait
// times of the Robin printers.
const FormSchema& RobinFormSchema()
{
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Robin");
        s.formClass = QStringLiteral("T_frmParaSet_Robin");
        s.library = LibraryKind::Esc;
        s.controls = {
            TextControl("txtBTName"),       TextControl("txtBTPWD"),
            TextControl("txtHostName"),     CheckControl("chkSimplePairing"),
            CheckControl("chkAutoConnect"), ListControl("cmbBaudrate", BaudRateItemsFrom9600()),
            NumberControl("txtStandBy"),    NumberControl("txtPowerDown"),
        };
        // clang-format off
        s.layout = {
            // offset width coding                  control                            read write
            {  4,  1, BaudRateCoding(),         {QStringLiteral("cmbBaudrate")},        6,  6},
            { 10, 10, AsciiTextCoding(10),      {QStringLiteral("txtBTName")},          1,  1},
            { 20,  4, TextCoding(4),            {QStringLiteral("txtBTPWD")},           2,  2},
            { 26,  2, NumberCoding(),           {QStringLiteral("txtStandBy")},         7,  7},
            { 28,  2, NumberCoding(),           {QStringLiteral("txtPowerDown")},       8,  8},
            // The host name shows only with auto connect on; otherwise the name the
            // printer holds is kept when the block is written back.
            { 39, 15, AsciiTextCoding(15),      {QStringLiteral("txtHostName")},        5,  5,
                                                QStringLiteral("chkAutoConnect")},
            { 79,  1, FlagCoding(0xFF, 0x00),   {QStringLiteral("chkAutoConnect")},     4,  4},
            {105,  1, FlagCoding(0xFF, 0x00),   {QStringLiteral("chkSimplePairing")},   3,  3},
        };
        // clang-format on
        return s;
    }();
    return schema;
}

} // namespace ppu
