#pragma once

#include "ParameterForm.h"

namespace ppu {

// The parameter form of the Ibis printers: Bluetooth with simple pairing, the serial port
// and printing.
class T_frmParaSet_Ibis : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Ibis(FormContext& ctx);
};

// The Ibis form's controls under the Ibis captions, with or without the black-mark feed
// (the Dove form shows the same settings under the same captions).
FormDeclaration IbisDeclaration(bool blackMarkFeed);

} // namespace ppu
