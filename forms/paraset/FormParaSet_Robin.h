#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Robin printers: Bluetooth with host name, pairing and auto
// connect, the serial baud rate and the wait times.
class T_frmParaSet_Robin : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Robin(FormContext& ctx);
};

} // namespace ppu
