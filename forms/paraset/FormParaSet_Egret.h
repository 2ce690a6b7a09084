#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Egret label printers (TSPL): it makes its own TSPL printer
// handle, opens the port and drops whatever the printer still had to send before it asks
// for the block.
class T_frmParaSet_Egret : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Egret(FormContext& ctx);
};

} // namespace ppu
