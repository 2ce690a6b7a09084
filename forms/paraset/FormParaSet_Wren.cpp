/*
 * Describes the form shared by the Wren and Finch printers as one static table and passes it to
 * ParameterForm with the Wren schema, whichever of the two is in use.
 */
#include "FormParaSet_Wren.h"

#include "FormSchemas.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // One table serves both printers, so a line added or removed here changes the form for both.
    // The table names only the paper type box, cmbPaperType, and holds none of its choices.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Wren_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Wren_lblBTPWDLen"),
                 Check("chkSimplePairing", "FormParaSet_Wren_chkSimplePairing"),
             }},
        },
        {
            {"gpbOther",
             "_Other",
             {
                 Field("lblCodepage", "FormParaSet_Wren_lblCodepage", "cmbCodepage"),
                 Field("lblDensity", "FormParaSet_Wren_lblDensity", "cmbDensity"),
                 Field("lblPaperType", "FormParaSet_Wren_lblPaperType", "cmbPaperType"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Wren_lblStandBy", "txtStandBy", "lblStandByUnit",
                               "(0-65535)S"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Wren_lblPowerDown", "txtPowerDown",
                               "lblPowerDownUnit", "(0-65535)S"),
             }},
        },
    }};
    return form;
}

} // namespace

T_frmParaSet_Wren::T_frmParaSet_Wren(FormContext& ctx) : ParameterForm(ctx, WrenFormSchema(), declaration())
{
}

} // namespace ppu
