/*
 * Describes the Plover form as one static table and passes it with the Plover schema to
 * ParameterForm. The table has two outer lists: the first holds the Bluetooth and serial groups,
 * the second the infrared group and the other settings. Nothing is adjusted after the base
 * constructor, so a change to the form's controls is made in the table alone.
 */
#include "FormParaSet_Plover.h"

#include "FormSchemas.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // Control names and caption keys can differ in case: the label lblBaudrate takes its caption
    // from FormParaSet_Plover_lblBaudRate, so one cannot be derived from the other. The serial and
    // infrared baud rates stand in the same form, which is why the infrared pair is named
    // lblIRBaudrate and cmbIRBaudrate. The key FormParaSet_Plover_lblPowerDown is also used by the
    // Egret form, so renaming it or rewording its text affects that form too.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen",
                       "FormParaSet_Plover_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Plover_lblBTPWDLen"),
                 Field("lblDeviceName", "FormParaSet_Plover_lblDeviceName", "txtDeviceName",
                       "lblDeviceNameLen", "FormParaSet_Plover_lblDeviceNameLen"),
                 Check("chkAlwaysVisible", "FormParaSet_Plover_chkAlwaysVisible"),
                 Check("chkAutoConnect", "FormParaSet_Plover_chkAutoConnect"),
             }},
            {"gpbCOM",
             "FormParaSet_Plover_gpbCOM",
             {
                 Field("lblBaudrate", "FormParaSet_Plover_lblBaudRate", "cmbBaudrate"),
                 Field("lblFlowControl", "FormParaSet_Plover_lblFlowControl", "cmbFlowControl"),
                 Field("lblDataBits", "FormParaSet_Plover_lblDataBits", "cmbDataBits"),
                 Field("lblStopBits", "FormParaSet_Plover_lblStopBits", "cmbStopBits"),
                 Field("lblParity", "FormParaSet_Plover_lblParity", "cmbParity"),
             }},
        },
        {
            {"gpbIR",
             "FormParaSet_Plover_gpbIR",
             {
                 Field("lblIRBaudrate", "FormParaSet_Plover_lblIRBaudRate", "cmbIRBaudrate"),
                 Field("lblProtocol", "FormParaSet_Plover_lblProtocol", "cmbProtocol"),
             }},
            {"gpbOther",
             "_Other",
             {
                 Field("lblInternationalCharacter", "FormParaSet_Plover_lblInternationalCharacter",
                       "cmbInternationalCharacter"),
                 Field("lblCodepage", "FormParaSet_Plover_lblCodepage", "cmbCodepage"),
                 Field("lblDensity", "FormParaSet_Plover_lblDensity", "cmbDensity"),
                 Field("lblEnglishFontMode", "FormParaSet_Plover_lblEnglishFontMode", "cmbEnglishFontMode"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Plover_lblStandBy", "txtStandBy", "lblStandByUnit",
                               "(0-65535)S"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Plover_lblPowerDown", "txtPowerDown",
                               "lblPowerDownUnit", "(0-65535)S"),
                 FieldWithUnit("lblMaxLengthFeed", "FormParaSet_Plover_lblMaxLengthFeed", "txtMaxLengthFeed",
                               "lblMaxLengthFeedUnit", "(0-65535)mm"),
                 FieldWithUnit("lblMaxMarkLength", "FormParaSet_Plover_lblMaxMarkLength", "txtMaxMarkLength",
                               "lblMaxMarkLengthUnit", "(0-65535)mm"),
             }},
        },
    }};
    return form;
}

} // namespace

// The function-local static is initialised during this call the first time a form is made; later
// forms get the same object.
T_frmParaSet_Plover::T_frmParaSet_Plover(FormContext& ctx)
    : ParameterForm(ctx, PloverFormSchema(), declaration())
{
}

} // namespace ppu
