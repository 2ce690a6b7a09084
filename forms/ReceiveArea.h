#pragma once

#include <QByteArray>
#include <QtGlobal>

class QLabel;
class QPlainTextEdit;

namespace ppu {

// The console's receive box: each answer appended in hexadecimal lines of 16 bytes, and
// only the newest KeptBytes kept. A repeated send that reads its answers runs for hours;
// the box keeps what a person can look at, not all of it, and a notice beside its caption
// says that older data were dropped.
class ReceiveArea {
public:
    static constexpr qsizetype KeptBytes = qsizetype(1) << 20;
    static constexpr int BytesPerLine = 16;

    ReceiveArea(QPlainTextEdit* box, QLabel* droppedNotice);

    void Append(const QByteArray& answer);
    void Clear();

    // The received bytes the box shows; whether older ones were dropped.
    qsizetype ShownBytes() const { return shown_; }
    bool Dropped() const { return dropped_; }

private:
    void dropOldest(qsizetype bytes);
    void setDropped(bool dropped);

    QPlainTextEdit* box_;
    QLabel* notice_;
    qsizetype shown_ = 0;
    bool dropped_ = false;
};

} // namespace ppu
