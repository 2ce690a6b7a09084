/*
 * Describes the Egret form as one static table holding the Bluetooth group and the group of other
 * settings, and passes it with the Egret schema to ParameterForm, which gets no further adjustment
 * here.
 */
#include "FormParaSet_Egret.h"

#include "FormSchemas.h"
#include "ParameterExchange.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // Three controls have names that do not tell their setting: ComboBox2 belongs to the
    // photoelectric caption, ComboBox1 to the feed type, and Label1 is the unit of the first page
    // feed. Stand-by is a combo box here (cmbStandBy) with the bare unit "S", while power-down is
    // a text box counted in "Min", so the two times do not share a unit.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Egret_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Egret_lblBTPWDLen"),
             }},
            {"gpbOther",
             "_Other",
             {
                 Field("lblDensity", "FormParaSet_Egret_lblDensity", "cmbDensity"),
                 Field("lblPaperType", "FormParaSet_Egret_lblPaperType", "cmbPaperType"),
                 Field("Label3", "FormParaSet_Egret_lblPhotoelectric", "ComboBox2"),
                 Field("Label2", "FormParaSet_Egret_lblFeedType", "ComboBox1"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Egret_lblStandBy", "cmbStandBy", "Label10", "S"),
                 // The power-down caption is the Plover form's.
                 FieldWithUnit("lblPowerDown", "FormParaSet_Plover_lblPowerDown", "txtPowerDown", "Label16",
                               "Min"),
                 FieldWithUnit("lblFirstPageFeed", "FormParaSet_Egret_lblFirstPageFeed", "txtFirstPageFeed",
                               "Label1", "(0-10)mm"),
                 FieldWithUnit("lblFeedAfterLocation", "FormParaSet_Egret_lblFeedAfterLocation",
                               "txtFeedAfterLocation", "Label18", "(0-10)mm"),
             }},
        },
    }};
    return form;
}

} // namespace

T_frmParaSet_Egret::T_frmParaSet_Egret(FormContext& ctx)
    : ParameterForm(ctx, EgretFormSchema(), declaration())
{
}

} // namespace ppu
