#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Quail printers: Bluetooth with device class and visibility, and
// printing.
class T_frmParaSet_Quail : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Quail(FormContext& ctx);
};

} // namespace ppu
