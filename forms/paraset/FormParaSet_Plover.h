#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Plover printers (Bluetooth, serial and infrared ports,
// printing) and of every printer in no parameter form list.
class T_frmParaSet_Plover : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Plover(FormContext& ctx);
};

} // namespace ppu
