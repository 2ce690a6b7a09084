/*
 * Builds the Dove form from the Ibis table without its last line and pairs it with the Dove
 * schema.
 */
#include "FormParaSet_Dove.h"

#include "FormParaSet_Ibis.h"
#include "FormSchemas.h"

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    static const FormDeclaration form = IbisDeclaration(false);
    return form;
}

} // namespace

T_frmParaSet_Dove::T_frmParaSet_Dove(FormContext& ctx) : ParameterForm(ctx, DoveFormSchema(), declaration())
{
}

} // namespace ppu
