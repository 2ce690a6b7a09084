/*
 * Keeps answers in a list whose due times never decrease, so sending looks at its head alone.
 */
#include "ReplyQueue.h"

#include <algorithm>

namespace vprinter {

void ReplyQueue::Push(const Reply& reply, qint64 nowMs)
{
    // Raised below to the last entry's time: behind an answer due at 500, one pushed undelayed at
    // 100 also waits until 500.
    qint64 due = nowMs + std::max(0, reply.delayMs);
    if (!entries_.isEmpty())
        due = std::max(due, entries_.last().dueMs);
    entries_.append(Entry{due, reply.bytes});
    bytes_ += reply.bytes.size();
}

QByteArray ReplyQueue::TakeDue(qint64 nowMs)
{
    QByteArray due;
    while (!entries_.isEmpty() && entries_.first().dueMs <= nowMs)
        due.append(entries_.takeFirst().bytes);
    bytes_ -= due.size();
    return due;
}

qint64 ReplyQueue::NextDueMs() const
{
    return entries_.isEmpty() ? -1 : entries_.first().dueMs;
}

} // namespace vprinter
