#include "ParameterFamilies.h"

#include "FormSpecs.h"
#include "ModelCatalogue.h"

#include <algorithm>

namespace ppu {
namespace {

// The row entry of a family's spec accessor.
template <const FormSpec& (*accessor)()> const FormSpec* specOf()
{
    return &accessor();
}

} // namespace

const std::vector<ParameterFamily>& ParameterFamilies()
{
    // clang-format off
    static const std::vector<ParameterFamily> families = {
        {"Wren_ParameterSetting",   "T_frmParaSet_Wren",   specOf<WrenFormSpec>},
        {"Finch_ParameterSetting",  "T_frmParaSet_Wren",   specOf<WrenFormSpec>},
        {"Quail_ParameterSetting",  "T_frmParaSet_Quail",  specOf<QuailFormSpec>},
        {"Robin_ParameterSetting",  "T_frmParaSet_Robin",  specOf<RobinFormSpec>},
        {"Plover_ParameterSetting", "T_frmParaSet_Plover", specOf<PloverFormSpec>},
        {"Ibis_ParameterSetting",   "T_frmParaSet_Ibis",   specOf<IbisFormSpec>},
        {"Dove_ParameterSetting",   "T_frmParaSet_Dove",   specOf<DoveFormSpec>},
        {"Gull_ParameterSetting",   "T_frmParaSet_Gull",   specOf<GullFormSpec>},
        {"Crane_ParameterSetting",  "T_frmParaSet_Crane",  specOf<CraneFormSpec>},
        {"Egret_ParameterSetting",  "T_frmParaSet_Egret",  specOf<EgretFormSpec>},
    };
    // clang-format on
    return families;
}

namespace {

// The row of the first list holding the name; null for a name in no list.
const ParameterFamily* familyOf(const ModelCatalogue& catalogue, const QString& printerName)
{
    const QString listKey = catalogue.ParameterFormListOf(printerName);
    for (const ParameterFamily& family : ParameterFamilies()) {
        if (listKey == QLatin1String(family.listKey))
            return &family;
    }
    return nullptr;
}

} // namespace

const FormSpec* FormSpecForPrinter(const ModelCatalogue& catalogue, const QString& printerName)
{
    const ParameterFamily* family = familyOf(catalogue, printerName);
    if (family == nullptr)
        return &PloverFormSpec();
    return family->spec ? family->spec() : nullptr;
}

QString FormClassForPrinter(const ModelCatalogue& catalogue, const QString& printerName)
{
    const ParameterFamily* family = familyOf(catalogue, printerName);
    return family ? QString::fromLatin1(family->formClass) : PloverFormSpec().formClass;
}

std::vector<const FormSpec*> AllFormSpecs()
{
    std::vector<const FormSpec*> specs;
    for (const ParameterFamily& family : ParameterFamilies()) {
        if (family.spec == nullptr)
            continue;
        const FormSpec* spec = family.spec();
        if (std::find(specs.begin(), specs.end(), spec) == specs.end())
            specs.push_back(spec);
    }
    return specs;
}

} // namespace ppu
