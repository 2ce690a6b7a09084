#pragma once

#include "CpclInterpreter.h"
#include "PrinterState.h"
#include "SessionContext.h"
#include "TsplInterpreter.h"
#include "VirtualPrinter.h"
#include "ZplInterpreter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace vprinter {

// One connection to the printer: collects the bytes as they arrive, cuts them into
// commands of the printer's language (plus the binary commands every printer of
// the family takes), carries them out and returns the answers.
class ProtocolSession final : public SessionContext {
public:
    explicit ProtocolSession(VirtualPrinter& printer);

    // Bytes received; the answers they caused, in order.
    QList<Reply> Feed(const QByteArray& bytes);
    // The connection is gone: unfinished commands are kept as raw bytes and the
    // receipt being printed is finished.
    void End();

    // SessionContext
    VirtualPrinter& Printer() override { return printer_; }
    void Answer(const QByteArray& bytes, int delayMs = 0) override;
    void ExpectBlock() override { expectingBlock_ = true; }
    void StartFontTransfer() override;

private:
    int step(QByteArrayView in);
    int stepFontPacket(QByteArrayView in);
    int acknowledgeFontPacket(QByteArrayView packet, int packetSize);
    QList<Reply> takeReplies();

    VirtualPrinter& printer_;
    QByteArray buffer_;
    QList<Reply> replies_;
    bool ended_ = false;

    bool expectingBlock_ = false;
    bool fontTransfer_ = false;
    quint32 nextFontPacket_ = 0;
    StoredFont incomingFont_;

    TsplInterpreter tspl_;
    CpclInterpreter cpcl_;
    ZplInterpreter zpl_;
};

} // namespace vprinter
