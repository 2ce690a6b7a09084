/*
 * Carries bytes between one client and a printer session. Receive feeds the session and queues its
 * replies with the current time; flush writes those that are due and sets the timer for the next.
 * A false result or MustClose tells the owner to close the connection, and after End nothing more
 * is fed or sent.
 */
#include "Connection.h"

#include <algorithm>
#include <limits>

namespace vprinter {

Connection::Connection(VirtualPrinter& printer, Writer writer, QObject* parent)
    : QObject(parent), printer_(printer), writer_(std::move(writer)), session_(printer.OpenSession())
{
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!flush())
            emit MustClose();
    });
}

Connection::~Connection()
{
    // Ending quietly: whoever destroys the connection knows it is gone.
    if (!ended_) {
        ended_ = true;
        session_->End();
    }
}

bool Connection::Receive(QByteArray bytes)
{
    if (ended_)
        return false;
    bool keepOpen = true;
    // With a limit of 100 and 90 bytes received, a block of 20 is cut to 10; those are still
    // processed before false is returned.
    const int limit = printer_.Faults().closeAfterBytes;
    if (limit >= 0 && received_ + bytes.size() >= limit) {
        bytes.truncate(static_cast<qsizetype>(limit - received_));
        keepOpen = false;
    }
    received_ += bytes.size();
    if (!bytes.isEmpty()) {
        const QList<Reply> replies = session_->Feed(bytes);
        // What the printer keeps is on disk before anything it answers leaves it.
        printer_.KeepNow();
        for (const Reply& reply : replies)
            queue_.Push(reply, clock_.elapsed());
        // flush() stands first so that due answers are written even when the connection is about
        // to close.
        keepOpen = flush() && keepOpen;
        emit Changed();
    }
    return keepOpen;
}

qint64 Connection::Room() const
{
    const int stopAfter = printer_.Faults().stopReadingAfterBytes;
    if (stopAfter < 0)
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(0, stopAfter - received_);
}

void Connection::StateChanged()
{
    if (ended_)
        return;
    for (const Reply& reply : session_->StateChanged())
        queue_.Push(reply, clock_.elapsed());
    if (!flush())
        emit MustClose();
}

bool Connection::flush()
{
    if (ended_)
        return true;
    const QByteArray due = queue_.TakeDue(clock_.elapsed());
    qint64 waiting = 0;
    if (!due.isEmpty())
        waiting = writer_(due);
    const qint64 next = queue_.NextDueMs();
    // A reply already overdue gives a delay of 0, not a negative one.
    if (next >= 0)
        timer_.start(static_cast<int>(std::max<qint64>(0, next - clock_.elapsed())));
    // Answers pile up in the port or the queue: the client does not read them.
    const qint64 backlog = printer_.Limits().answerBacklog;
    if (session_->Overrun() || waiting > backlog || queue_.Bytes() > backlog) {
        ++printer_.State().counters.connectionsDropped;
        return false;
    }
    return true;
}

void Connection::End()
{
    if (ended_)
        return;
    // Set first, so a call that comes back here during the steps below returns at once.
    ended_ = true;
    timer_.stop();
    queue_.Clear();
    session_->End();
    emit Changed();
}

} // namespace vprinter
