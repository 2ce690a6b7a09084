#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Dove printers: the Ibis settings without the black-mark feed,
// under the Ibis captions.
class T_frmParaSet_Dove : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Dove(FormContext& ctx);
};

} // namespace ppu
