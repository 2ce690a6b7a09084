#pragma once

#include "VirtualPrinter.h"

#include <QByteArray>
#include <QList>

namespace vprinter {

// Answers waiting for the moment they may leave the printer. Times are milliseconds
// on any clock the caller keeps; answers leave in the order they were given, a
// delayed answer holding back those behind it.
class ReplyQueue {
public:
    void Push(const Reply& reply, qint64 nowMs);
    // The bytes whose time has come, in order.
    QByteArray TakeDue(qint64 nowMs);
    // When the next answer is due; -1 when none waits.
    qint64 NextDueMs() const;
    bool IsEmpty() const { return entries_.isEmpty(); }
    // The bytes waiting, all answers together.
    qint64 Bytes() const { return bytes_; }
    void Clear()
    {
        entries_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        qint64 dueMs;
        QByteArray bytes;
    };
    QList<Entry> entries_;
    qint64 bytes_ = 0;
};

} // namespace vprinter
