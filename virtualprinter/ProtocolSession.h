#pragma once

#include "CpclInterpreter.h"
#include "PrinterState.h"
#include "ReceiptComposer.h"
#include "SessionContext.h"
#include "TsplInterpreter.h"
#include "VirtualPrinter.h"
#include "ZplInterpreter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>
#include <memory>

namespace vprinter {

// One connection to the printer: collects the bytes as they arrive, cuts them into
// commands of the printer's language (plus the binary commands every printer of
// the family takes), carries them out and returns the answers. What the connection
// prints is its own receipt: two clients never share a line.
class ProtocolSession final : public SessionContext {
public:
    // A command waits for at most this many bytes; anything longer is taken apart.
    static constexpr qsizetype MaxCommand = 2 * 1024 * 1024;

    explicit ProtocolSession(VirtualPrinter& printer);
    ~ProtocolSession() override;

    // Bytes received; the answers they caused, in order.
    QList<Reply> Feed(const QByteArray& bytes);
    // The connection is gone: unfinished commands are kept as raw bytes and the
    // receipt being printed is finished.
    void End();
    // More answers were due than a client may leave unread (limits.answerBacklog).
    bool Overrun() const { return overrun_; }
    // The printer's state changed (paper out, cover open...): the automatic status, if
    // the client asked for it.
    QList<Reply> StateChanged();

    // SessionContext
    VirtualPrinter& Printer() override { return printer_; }
    ReceiptComposer& Receipt() override { return receipt_; }
    void Answer(const QByteArray& bytes, int delayMs = 0) override;
    void ExpectBlock() override { expectingBlock_ = true; }
    void StartFontTransfer() override;
    void Continue(std::unique_ptr<Continuation> continuation) override;
    void SetAutomaticStatus(int mask) override;

private:
    int step(QByteArrayView in);
    int stepFontPacket(QByteArrayView in);
    int acknowledgeFontPacket(QByteArrayView packet, int packetSize);
    int stepStatusQuery(QByteArrayView in);
    QList<Reply> takeReplies();

    VirtualPrinter& printer_;
    ReceiptComposer receipt_;
    QByteArray buffer_;
    QList<Reply> replies_;
    qsizetype replyBytes_ = 0;
    bool overrun_ = false;
    bool ended_ = false;

    bool expectingBlock_ = false;
    bool fontTransfer_ = false;
    quint32 nextFontPacket_ = 0;
    StoredFont incomingFont_;
    std::unique_ptr<Continuation> continuation_;
    // The garbage fault's noise: the same bytes on every connection, so that what a
    // client makes of them can be repeated.
    QRandomGenerator noise_{0x6a7b};
    int automaticStatus_ = 0;
    QByteArray lastAutomaticStatus_;

    TsplInterpreter tspl_;
    CpclInterpreter cpcl_;
    ZplInterpreter zpl_;
};

} // namespace vprinter
