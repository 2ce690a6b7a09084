/*
 * Describes one printer form as data: which controls it has, which bytes of the parameter block
 * each control maps to, and in what order rows are read and written. Controls and layout rows are
 * joined only by the control's object name, so a name must be spelled alike in both. The schema is
 * built on the first call and shared unchanged afterwards; differences between printers go through
 * the adapt hook, which works on a control list passed to it.
 */
#include "CodePageTables.h"
#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

namespace ppu {

// The CPCL printers: Bluetooth, character set, density, paper type, sleep and power-down
// times, and the label PWM value they report but never take from the utility.
const FormSchema& CraneFormSchema()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
    // object lives until the program ends, so callers may keep its address.
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Crane");
        s.formClass = QStringLiteral("T_frmParaSet_Crane");
        s.library = LibraryKind::Cpcl;
        s.blockRead = BlockRead::OwnPort;
        // Item order matters for the lists stored by position: with IndexCoding() the first
        // density is byte 0 and the fourth is byte 3. Moving an item changes what is written to
        // the printer.
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            ListControl("cmbInternationalCharacter", InternationalCharsetTable()),
            LocalizedListControl("cmbDensity", {QStringLiteral("_Density1"), QStringLiteral("_Density2"),
                                                QStringLiteral("_Density3"), QStringLiteral("_Density4")}),
            LocalizedListControl("cmbPaperType", {QStringLiteral("FormParaSet_Crane_cmbPaperType_Item1"),
                                                  QStringLiteral("FormParaSet_Crane_cmbPaperType_Item2"),
                                                  QStringLiteral("FormParaSet_Crane_cmbPaperType_Item3"),
                                                  QStringLiteral("FormParaSet_Crane_cmbPaperType_Item4"),
                                                  QStringLiteral("FormParaSet_Crane_cmbPaperType_Item5"),
                                                  QStringLiteral("FormParaSet_Crane_cmbPaperType_Item6")}),
            NumberControl("txtStandBy"),
            NumberControl("txtPowerDown"),
            NumberControl("txtLabelPWM", NumericRule{0, 100}),
        };
        // clang-format off
        s.layout = {
            // offset width coding                control                                read write
            { 10, 16, AsciiTextCoding(16),    {QStringLiteral("txtBTName")},                  1, 1},
            { 28,  6, TextCoding(4),          {QStringLiteral("txtBTPWD")},                   2, 2},
            { 34,  2, NumberCoding(),         {QStringLiteral("txtStandBy")},                 3, 3},
            { 36,  2, NumberCoding(),         {QStringLiteral("txtPowerDown")},               4, 4},
            { 42,  1, IndexCoding(),          {QStringLiteral("cmbDensity")},                 5, 5},
            { 64,  1, CharacterSetCoding(),   {QStringLiteral("cmbInternationalCharacter")},  6, 6},
            { 78,  1, IndexCoding(),          {QStringLiteral("cmbPaperType")},               7, 7},
            // Shown for the service technician; the printer sets it itself.
            {212,  1, NumberCoding(),         {QStringLiteral("txtLabelPWM")},                8, NotWritten},
        };
        // clang-format on
        // The Snipe printers offer a fifth density, stored as 4.
        s.adapt = [](std::vector<ControlSchema>& controls, const FormSetting& setting) {
            // Any other printer keeps four densities, so a stored 4 lies outside its list and
            // ShowField selects the first item.
            if (!setting.catalogue.IsSnipe(setting.printerName))
                return;
            for (ControlSchema& control : controls) {
                // Found by name, so the controls can be reordered freely. The new item must go
                // last to leave positions 0 to 3 unchanged.
                if (control.name == u"cmbDensity")
                    control.items.append(
                        setting.texts.TextOf(QStringLiteral("FormParaSet_Crane_cmbDensity_Item5")));
            }
        };
        return s;
    }();
    return schema;
}

} // namespace ppu
