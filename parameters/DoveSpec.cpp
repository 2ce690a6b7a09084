#include "FormSpecs.h"

#include <algorithm>

namespace ppu {

// The Dove printers keep the Ibis settings without the black-mark feed, and their simple
// pairing flag at byte 83.
const FormSpec& DoveFormSpec()
{
    static const FormSpec spec = [] {
        FormSpec s = IbisFormSpec();
        s.family = QStringLiteral("Dove");
        s.formClass = QStringLiteral("T_frmParaSet_Dove");
        RemoveControl(s, QStringLiteral("txtMaxMarkLength"));
        const auto pairing = std::find_if(s.layout.begin(), s.layout.end(), [](const FieldRow& row) {
            return row.controls.contains(QStringLiteral("chkSimplePairing"));
        });
        pairing->offset = 83;
        return s;
    }();
    return spec;
}

} // namespace ppu
