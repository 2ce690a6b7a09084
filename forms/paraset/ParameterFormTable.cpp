#include "ParameterFormTable.h"

#include "FormContext.h"
#include "FormParaSet_Plover.h"

#include <memory>

namespace ppu {
namespace {

// The form each parameter form list leads to, in the catalogue's order.
struct FormChoice {
    const char* listKey;
    const char* formClass;
};

constexpr FormChoice formTable[] = {
    {"Wren_ParameterSetting", "T_frmParaSet_Wren"},     {"Finch_ParameterSetting", "T_frmParaSet_Wren"},
    {"Quail_ParameterSetting", "T_frmParaSet_Quail"},   {"Robin_ParameterSetting", "T_frmParaSet_Robin"},
    {"Plover_ParameterSetting", "T_frmParaSet_Plover"}, {"Ibis_ParameterSetting", "T_frmParaSet_Ibis"},
    {"Dove_ParameterSetting", "T_frmParaSet_Dove"},     {"Gull_ParameterSetting", "T_frmParaSet_Gull"},
    {"Crane_ParameterSetting", "T_frmParaSet_Crane"},   {"Egret_ParameterSetting", "T_frmParaSet_Egret"},
};

// The forms this program carries. A printer whose form is missing gets none rather than
// another model's form, whose layout would overwrite its settings.
std::unique_ptr<ParameterForm> createForm(const QString& formClass, FormContext& ctx)
{
    if (formClass == u"T_frmParaSet_Plover")
        return std::make_unique<T_frmParaSet_Plover>(ctx);
    return nullptr;
}

} // namespace

QString ParameterFormClassOf(const QString& parameterFormListKey)
{
    for (const FormChoice& choice : formTable) {
        if (parameterFormListKey == QLatin1String(choice.listKey))
            return QString::fromLatin1(choice.formClass);
    }
    return QStringLiteral("T_frmParaSet_Plover");
}

void OpenParameterForm(FormContext& ctx)
{
    const QString listKey = ctx.catalogue.ParameterFormListOf(ctx.printer.ActivePrinter.PrinterName);
    std::unique_ptr<ParameterForm> form = createForm(ParameterFormClassOf(listKey), ctx);
    if (form)
        form->exec();
}

} // namespace ppu
