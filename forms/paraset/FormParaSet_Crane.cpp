/*
 * Describes the Crane form as one static table of groups, labels and controls, and hands it with
 * the Crane schema to ParameterForm, whose constructor has to finish before the body here can look
 * up a control by name.
 */
#include "FormParaSet_Crane.h"

#include "FormSchemas.h"

#include <QLineEdit>

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // Built once, on the first call, and then shared by later forms. The unit texts such as
    // "(0-100)" are literal, while the captions are given as keys.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Crane_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Crane_lblBTPWDLen"),
             }},
            {"gpbOther",
             "_Other",
             {
                 Field("lblInternationalCharacter", "FormParaSet_Crane_lblInternationalCharacter",
                       "cmbInternationalCharacter"),
                 Field("lblDensity", "FormParaSet_Crane_lblDensity", "cmbDensity"),
                 Field("lblPaperType", "FormParaSet_Crane_lblPaperType", "cmbPaperType"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Crane_lblStandBy", "txtStandBy", "Label10",
                               "(0-65535)S"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Crane_lblPowerDown", "txtPowerDown", "Label16",
                               "(0-65535)S"),
                 FieldWithUnit("lblLabelPWM", "FormParaSet_Crane_lblLabelPWM", "txtLabelPWM", "Label25",
                               "(0-100)"),
             }},
        },
    }};
    return form;
}

} // namespace

// The body finds the box by the string txtLabelPWM, so a rename in the table has to be made here
// too.
T_frmParaSet_Crane::T_frmParaSet_Crane(FormContext& ctx)
    : ParameterForm(ctx, CraneFormSchema(), declaration())
{
    // The printer reports its label PWM value; it is not set from here.
    Control<QLineEdit>(QStringLiteral("txtLabelPWM"))->setEnabled(false);
}

} // namespace ppu
