/*
 * Describes the Robin form as one static table, with the Bluetooth group and a short group of
 * other settings in separate outer lists, and passes it with the Robin schema to ParameterForm.
 */
#include "FormParaSet_Robin.h"

#include "FormSchemas.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // The host name line follows the pattern of the name and password lines: label, caption key,
    // text box, length label and the key of its text. The baud rate is the only serial setting and
    // so sits in gpbOther.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Robin_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Robin_lblBTPWDLen"),
                 Field("lblHostName", "FormParaSet_Robin_lblHostName", "txtHostName", "lblHostNameLen",
                       "FormParaSet_Robin_lblHostNameLen"),
                 Check("chkSimplePairing", "FormParaSet_Robin_chkSimplePairing"),
                 Check("chkAutoConnect", "FormParaSet_Robin_chkAutoConnect"),
             }},
        },
        {
            {"gpbOther",
             "_Other",
             {
                 Field("lblBaudrate", "FormParaSet_Robin_lblBaudRate", "cmbBaudrate"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Robin_lblStandBy", "txtStandBy", "lblStandByUnit",
                               "(S:0-65535)"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Robin_lblPowerDown", "txtPowerDown",
                               "lblPowerDownUnit", "(S:0-65535)"),
             }},
        },
    }};
    return form;
}

} // namespace

T_frmParaSet_Robin::T_frmParaSet_Robin(FormContext& ctx)
    : ParameterForm(ctx, RobinFormSchema(), declaration())
{
}

} // namespace ppu
