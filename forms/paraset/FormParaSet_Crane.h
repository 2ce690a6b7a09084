#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Crane printers (CPCL): it makes its own CPCL printer handle
// and opens the port before it reads the block.
class T_frmParaSet_Crane : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Crane(FormContext& ctx);
};

} // namespace ppu
