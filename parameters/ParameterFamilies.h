#pragma once

#include "FormSchema.h"

#include <QString>

#include <vector>

namespace ppu {

class ModelCatalogue;

// Which parameter form edits which printers: one row per parameter form list of the
// catalogue, in the order the choice tests them. Both the Wren and the Finch lists get
// the Wren form. `schema` is null for a family whose form is not part of this build.
struct ParameterFamily {
    const char* listKey;   // [ParameterSet] key of the catalogue
    const char* formClass; // the form that edits the list's printers
    const FormSchema* (*schema)();
};
const std::vector<ParameterFamily>& ParameterFamilies();

// The form for a printer: the first list that holds its name decides; a name in no list
// gets the Plover form. Null when the deciding family has no form in this build (such a
// printer must not be edited with another family's layout, which would overwrite its
// settings).
const FormSchema* FormSchemaForPrinter(const ModelCatalogue& catalogue, const QString& printerName);

// The form class for a printer, by the same choice; also for families without a form.
QString FormClassForPrinter(const ModelCatalogue& catalogue, const QString& printerName);

// Every form of this build.
std::vector<const FormSchema*> AllFormSchemas();

} // namespace ppu
