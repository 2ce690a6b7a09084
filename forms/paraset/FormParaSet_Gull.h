#pragma once

#include "ParameterForm.h"

#include <QList>

class QLineEdit;

namespace ppu {

// The parameter form of the Gull printers: Bluetooth with the PIN prompt, printing, the
// AD threshold and the network address in four boxes.
class T_frmParaSet_Gull : public ParameterForm {
    Q_OBJECT
public:
    explicit T_frmParaSet_Gull(FormContext& ctx);

    // CheckIPNumber, before the boxes' digit filter: a full stop typed in an address box
    // moves on to the next control (from the last box to Set) and is dropped. True when
    // the typed character is dropped.
    bool CheckIPNumber(QChar typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An address part that is not a number from 0 to 255 is named, its box gets the
    // focus, and nothing is written.
    bool BeforeReplace() override;

private:
    static void fitAddressBox(QLineEdit* box);

    QList<QLineEdit*> ipBoxes_;
};

} // namespace ppu
