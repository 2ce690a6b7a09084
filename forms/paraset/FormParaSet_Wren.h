#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Wren and Finch printers: Bluetooth with simple pairing and printing, with the
// paper types of the printer.
class T_frmParaSet_Wren : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Wren(FormContext& ctx);
};

} // namespace ppu
