/*
 * Describes the Quail form as one static table, with the Bluetooth group and the other settings in
 * separate outer lists, and passes it with the Quail schema to ParameterForm.
 */
#include "FormParaSet_Quail.h"

#include "FormSchemas.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // The baud rate is a line of gpbOther, since this form has no serial group of its own as Ibis
    // and Plover do. The name, password and device name lines each carry a second label with its
    // own text key for the length, and the check box has no separate label.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Quail_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Quail_lblBTPWDLen"),
                 Field("lblDeviceName", "FormParaSet_Quail_lblDeviceName", "txtDeviceName",
                       "lblDeviceNameLen", "FormParaSet_Quail_lblDeviceNameLen"),
                 Check("chkAlwaysVisible", "FormParaSet_Quail_chkAlwaysVisible"),
             }},
        },
        {
            {"gpbOther",
             "_Other",
             {
                 Field("lblPaperType", "FormParaSet_Quail_lblPaperType", "cmbPaperType"),
                 Field("lblCodepage", "FormParaSet_Quail_lblCodepage", "cmbCodepage"),
                 Field("lblBaudrate", "FormParaSet_Quail_lblBaudRate", "cmbBaudrate"),
                 Field("lblDensity", "FormParaSet_Quail_lblDensity", "cmbDensity"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Quail_lblStandBy", "txtStandBy", "lblStandByUnit",
                               "(S:0-65535)"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Quail_lblPowerDown", "txtPowerDown",
                               "lblPowerDownUnit", "(S:0-65535)"),
             }},
        },
    }};
    return form;
}

} // namespace

T_frmParaSet_Quail::T_frmParaSet_Quail(FormContext& ctx)
    : ParameterForm(ctx, QuailFormSchema(), declaration())
{
}

} // namespace ppu
