#pragma once

#include "PrintJob.h"
#include "SessionContext.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vprinter {

// The ZPL label language: a label from ^XA to ^XZ with fields placed by ^FO or ^FT,
// fonts chosen by ^A and ^CF, texts by ^FD ... ^FS, boxes by ^GB; ~WC prints the
// configuration label.
class ZplInterpreter {
public:
    int Step(QByteArrayView in, SessionContext& context);
    bool Busy() const { return false; }
    void End(SessionContext& context);

private:
    void command(const QByteArray& name, const QByteArray& parameters, VirtualPrinter& printer);
    void finishField(VirtualPrinter& printer);

    bool inLabel_ = false;
    PrintJob label_;
    int labelLength_ = 0;
    int homeX_ = 0;
    int homeY_ = 0;
    int fieldX_ = 0;
    int fieldY_ = 0;
    bool baseline_ = false;
    int defaultHeight_ = 9;
    int defaultWidth_ = 5;
    int fontHeight_ = 0; // 0: the default font
    int fontWidth_ = 0;
    bool haveData_ = false;
    QByteArray data_;
    bool utf8_ = false;
};

} // namespace vprinter
