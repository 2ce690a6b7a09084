#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

namespace ppu {
namespace {

// True when the printer is in the parameter form list of that key, by the same test that
// chose its form.
bool listedIn(const FormSetting& setting, const char* listKey)
{
    const qsizetype i = ModelCatalogue::ParameterFormListKeys().indexOf(QLatin1String(listKey));
    return i >= 0 && i < setting.catalogue.ParameterFormLists.size() &&
           ModelCatalogue::IsListed(setting.catalogue.ParameterFormLists[i], setting.printerName);
}

// The paper types in the order of their stored numbers: receipt; for the Wren list the
// four black-mark positions; label, except on the Heron; for the Finch list two more.
QStringList paperTypes(const FormSetting& setting)
{
    const TextStore& texts = setting.texts;
    QStringList items = {texts.Global(QStringLiteral("_PaperType_Receipt"))};
    if (listedIn(setting, "Wren_ParameterSetting"))
        items << texts.Global(QStringLiteral("_PaperType_BlackMark_LB"))
              << texts.Global(QStringLiteral("_PaperType_BlackMark_LF"))
              << texts.Global(QStringLiteral("_PaperType_BlackMark_RB"))
              << texts.Global(QStringLiteral("_PaperType_BlackMark_RF"));
    // The Heron, alone among these printers, takes no labels.
    if (setting.printerName != u"Heron")
        items << texts.Global(QStringLiteral("_PaperType_Label"));
    if (listedIn(setting, "Finch_ParameterSetting"))
        items << texts.TextOf(QStringLiteral("FormParaSet_Egret_cmbPaperType_Item6"))
              << texts.TextOf(QStringLiteral("FormParaSet_Egret_cmbPaperType_Item5"));
    return items;
}

} // namespace

// Bluetooth with simple pairing and the printing settings of the Wren and Finch
// printers; the paper types offered depend on the printer.
const FormSchema& WrenFormSchema()
{
    static const FormSchema schema = [] {
        FormSchema s;
        s.family = QStringLiteral("Wren");
        s.formClass = QStringLiteral("T_frmParaSet_Wren");
        s.library = LibraryKind::Esc;
        s.controls = {
            TextControl("txtBTName"),
            TextControl("txtBTPWD"),
            CheckControl("chkSimplePairing"),
            CodePageControl("cmbCodepage"),
            LocalizedListControl("cmbDensity", {QStringLiteral("_Density1"), QStringLiteral("_Density2"),
                                                QStringLiteral("_Density3"), QStringLiteral("_Density4")}),
            ListControl("cmbPaperType", {}), // built for the printer by `adapt`
            NumberControl("txtStandBy"),
            NumberControl("txtPowerDown"),
        };
        // clang-format off
        s.layout = {
            // offset width coding                  control                            read write
            {10, 16, AsciiTextCoding(16),       {QStringLiteral("txtBTName")},          1,  1},
            {28,  4, TextCoding(4),             {QStringLiteral("txtBTPWD")},           2,  2},
            {34,  2, NumberCoding(),            {QStringLiteral("txtStandBy")},         4,  4},
            {36,  2, NumberCoding(),            {QStringLiteral("txtPowerDown")},       5,  5},
            {42,  1, IndexCoding(),             {QStringLiteral("cmbDensity")},         7,  6},
            // The code page the printer holds, shown and written back like every
            // other form's; bytes 126-127 are not this form's and stay as read.
            {45,  1, CodePageCoding(),          {QStringLiteral("cmbCodepage")},        6,  7},
            {78,  1, IndexCoding(),             {QStringLiteral("cmbPaperType")},       8,  8},
            // Ticked (simple pairing on) is stored as 0.
            {88,  1, FlagCoding(0, 1),          {QStringLiteral("chkSimplePairing")},   3,  3},
        };
        // clang-format on
        s.adapt = [](std::vector<ControlSchema>& controls, const FormSetting& setting) {
            for (ControlSchema& control : controls) {
                if (control.name == u"cmbPaperType")
                    control.items = paperTypes(setting);
            }
        };
        return s;
    }();
    return schema;
}

} // namespace ppu
