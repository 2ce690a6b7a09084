/*
 * Chooses the parameter form for a printer name. The catalogue turns the name into a list key,
 * familyOf looks that key up in a fixed table, and the row found supplies the form class and the
 * schema. A printer without a row falls back to the Plover form, in the schema lookup and in the
 * class lookup alike, so the two must keep the same fallback.
 */
#include "ParameterFamilies.h"

#include "FormSchemas.h"
#include "ModelCatalogue.h"

#include <algorithm>

namespace ppu {
namespace {

// The row entry of a family's schema accessor.
template <const FormSchema& (*accessor)()> const FormSchema* schemaOf()
{
    // Turns an accessor that returns a reference into a plain function giving a pointer, the type
    // the table rows hold. The schema is fetched when the pointer is called, not when the table is
    // built.
    return &accessor();
}

} // namespace

const std::vector<ParameterFamily>& ParameterFamilies()
{
    // clang-format off
    static const std::vector<ParameterFamily> families = {
        {"Wren_ParameterSetting",   "T_frmParaSet_Wren",   schemaOf<WrenFormSchema>},
        {"Finch_ParameterSetting",  "T_frmParaSet_Wren",   schemaOf<WrenFormSchema>},
        {"Quail_ParameterSetting",  "T_frmParaSet_Quail",  schemaOf<QuailFormSchema>},
        {"Robin_ParameterSetting",  "T_frmParaSet_Robin",  schemaOf<RobinFormSchema>},
        {"Plover_ParameterSetting", "T_frmParaSet_Plover", schemaOf<PloverFormSchema>},
        {"Ibis_ParameterSetting",   "T_frmParaSet_Ibis",   schemaOf<IbisFormSchema>},
        {"Dove_ParameterSetting",   "T_frmParaSet_Dove",   schemaOf<DoveFormSchema>},
        {"Gull_ParameterSetting",   "T_frmParaSet_Gull",   schemaOf<GullFormSchema>},
        {"Crane_ParameterSetting",  "T_frmParaSet_Crane",  schemaOf<CraneFormSchema>},
        {"Egret_ParameterSetting",  "T_frmParaSet_Egret",  schemaOf<EgretFormSchema>},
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
        // Compares text, not pointers. An empty key matches no row, since each row has a key.
        if (listKey == QLatin1String(family.listKey))
            return &family;
    }
    return nullptr;
}

} // namespace

const FormSchema* FormSchemaForPrinter(const ModelCatalogue& catalogue, const QString& printerName)
{
    const ParameterFamily* family = familyOf(catalogue, printerName);
    // No row means the Plover form, whereas a row without an accessor gives null below; merging
    // the two cases would show such a printer the wrong layout.
    if (family == nullptr)
        return &PloverFormSchema();
    return family->schema ? family->schema() : nullptr;
}

QString FormClassForPrinter(const ModelCatalogue& catalogue, const QString& printerName)
{
    const ParameterFamily* family = familyOf(catalogue, printerName);
    return family ? QString::fromLatin1(family->formClass) : PloverFormSchema().formClass;
}

std::vector<const FormSchema*> AllFormSchemas()
{
    std::vector<const FormSchema*> schemas;
    for (const ParameterFamily& family : ParameterFamilies()) {
        if (family.schema == nullptr)
            continue;
        const FormSchema* schema = family.schema();
        // Compares addresses: the Wren and Finch rows share one accessor, so its schema is listed
        // once.
        if (std::find(schemas.begin(), schemas.end(), schema) == schemas.end())
            schemas.push_back(schema);
    }
    return schemas;
}

} // namespace ppu
