#include "FormSchemas.h"

#include <algorithm>

namespace ppu {

// The Dove printers keep the Ibis settings without the black-mark feed, and their simple
// pairing flag at byte 83.
const FormSchema& DoveFormSchema()
{
    static const FormSchema schema = [] {
        FormSchema s = IbisFormSchema();
        s.family = QStringLiteral("Dove");
        s.formClass = QStringLiteral("T_frmParaSet_Dove");
        RemoveControl(s, QStringLiteral("txtMaxMarkLength"));
        const auto pairing = std::find_if(s.layout.begin(), s.layout.end(), [](const FieldRow& row) {
            return row.controls.contains(QStringLiteral("chkSimplePairing"));
        });
        pairing->offset = 83;
        return s;
    }();
    return schema;
}

} // namespace ppu
