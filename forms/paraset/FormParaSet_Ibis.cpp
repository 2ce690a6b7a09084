/*
 * Builds the table of the Ibis form in a function that the Dove form calls as well, with a flag
 * for the one line in which the two differ. The Ibis form asks for the full table, keeps it in a
 * static and passes it with its own schema to ParameterForm. A change to a shared line therefore
 * shows in both forms.
 */
#include "FormParaSet_Ibis.h"

#include "FormSchemas.h"

namespace ppu {

// Makes a new table on each call; the callers keep theirs in a static, so each form type builds it
// once.
FormDeclaration IbisDeclaration(bool blackMarkFeed)
{
    std::vector<FormLine> other = {
        Field("lblCodepage", "FormParaSet_Ibis_lblCodepage", "cmbCodepage"),
        Field("lblDensity", "FormParaSet_Ibis_lblDensity", "cmbDensity"),
        Field("lblEnglishFontMode", "FormParaSet_Ibis_lblEnglishFontMode", "cmbEnglishFontMode"),
        FieldWithUnit("lblStandBy", "FormParaSet_Ibis_lblStandBy", "txtStandBy", "lblStandByUnit",
                      "(0-65535)S"),
        FieldWithUnit("lblPowerDown", "FormParaSet_Ibis_lblPowerDown", "txtPowerDown", "lblPowerDownUnit",
                      "(0-65535)S"),
        FieldWithUnit("lblMaxLengthFeed", "FormParaSet_Ibis_lblMaxLengthFeed", "txtMaxLengthFeed",
                      "lblMaxLengthFeedUnit", "(0-65535)mm"),
    };
    // Added last: the group has seven lines with the flag set (Ibis) and six without it (Dove).
    if (blackMarkFeed)
        other.push_back(FieldWithUnit("lblMaxMarkLength", "FormParaSet_Ibis_lblMaxMarkLength",
                                      "txtMaxMarkLength", "lblMaxMarkLengthUnit", "(0-65535)mm"));
    // The lines of the last group are moved out of other, so anything to be added to it has to be
    // added before this point.
    return {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Ibis_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Ibis_lblBTPWDLen"),
                 Check("chkSimplePairing", "FormParaSet_Ibis_chkSimplePairing"),
             }},
            {"gpbCOM",
             "FormParaSet_Ibis_gpbCOM",
             {
                 Field("lblBaudrate", "FormParaSet_Ibis_lblBaudRate", "cmbBaudrate"),
                 Field("lblFlowControl", "FormParaSet_Ibis_lblFlowControl", "cmbFlowControl"),
                 Field("lblDataBits", "FormParaSet_Ibis_lblDataBits", "cmbDataBits"),
                 Field("lblStopBits", "FormParaSet_Ibis_lblStopBits", "cmbStopBits"),
                 Field("lblParity", "FormParaSet_Ibis_lblParity", "cmbParity"),
             }},
        },
        {
            {"gpbOther", "_Other", std::move(other)},
        },
    }};
}

namespace {

const FormDeclaration& declaration()
{
    // Separate from the static in the Dove file, so the two tables never mix.
    static const FormDeclaration form = IbisDeclaration(true);
    return form;
}

} // namespace

T_frmParaSet_Ibis::T_frmParaSet_Ibis(FormContext& ctx) : ParameterForm(ctx, IbisFormSchema(), declaration())
{
}

} // namespace ppu
