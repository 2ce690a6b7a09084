/*
 * Picks the dialog class for a printer and runs it. The active printer's name leads to a schema,
 * the class name in that schema leads to an entry of a fixed table, and the entry creates the
 * form. A miss at either step ends without a window.
 */
#include "ParameterFormFactory.h"

#include "FormContext.h"
#include "FormParaSet_Crane.h"
#include "FormParaSet_Dove.h"
#include "FormParaSet_Egret.h"
#include "FormParaSet_Gull.h"
#include "FormParaSet_Ibis.h"
#include "FormParaSet_Plover.h"
#include "FormParaSet_Quail.h"
#include "FormParaSet_Robin.h"
#include "FormParaSet_Wren.h"
#include "ParameterFamilies.h"

#include <functional>

namespace ppu {

// The schema only selects the entry; the form's constructor is given ctx alone.
std::unique_ptr<ParameterForm> CreateParameterForm(const FormSchema& schema, FormContext& ctx)
{
    using Factory = std::function<std::unique_ptr<ParameterForm>(FormContext&)>;
    // Built once, on the first call. A new form needs an entry here whose text equals its schema's
    // formClass exactly.
    static const struct {
        const char* formClass;
        Factory create;
    } forms[] = {
        {"T_frmParaSet_Plover", [](FormContext& c) { return std::make_unique<T_frmParaSet_Plover>(c); }},
        {"T_frmParaSet_Crane", [](FormContext& c) { return std::make_unique<T_frmParaSet_Crane>(c); }},
        {"T_frmParaSet_Egret", [](FormContext& c) { return std::make_unique<T_frmParaSet_Egret>(c); }},
        {"T_frmParaSet_Ibis", [](FormContext& c) { return std::make_unique<T_frmParaSet_Ibis>(c); }},
        {"T_frmParaSet_Dove", [](FormContext& c) { return std::make_unique<T_frmParaSet_Dove>(c); }},
        {"T_frmParaSet_Wren", [](FormContext& c) { return std::make_unique<T_frmParaSet_Wren>(c); }},
        {"T_frmParaSet_Quail", [](FormContext& c) { return std::make_unique<T_frmParaSet_Quail>(c); }},
        {"T_frmParaSet_Robin", [](FormContext& c) { return std::make_unique<T_frmParaSet_Robin>(c); }},
        {"T_frmParaSet_Gull", [](FormContext& c) { return std::make_unique<T_frmParaSet_Gull>(c); }},
    };
    for (const auto& form : forms) {
        if (schema.formClass == QLatin1String(form.formClass))
            return form.create(ctx);
    }
    return nullptr;
}

void OpenParameterForm(FormContext& ctx)
{
    const FormSchema* schema = FormSchemaForPrinter(ctx.catalogue, ctx.printer.ActivePrinter.PrinterName);
    if (schema == nullptr)
        return;
    // exec() returns when the dialog closes, and the form is freed at the end of this statement,
    // so ctx has to last until then.
    if (std::unique_ptr<ParameterForm> form = CreateParameterForm(*schema, ctx))
        form->exec();
}

} // namespace ppu
