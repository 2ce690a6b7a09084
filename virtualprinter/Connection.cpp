#include "Connection.h"

namespace vprinter {

Connection::Connection(VirtualPrinter& printer, Writer writer, QObject* parent)
    : QObject(parent), printer_(printer), writer_(std::move(writer)), session_(printer.OpenSession())
{
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Connection::flush);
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
    const int limit = printer_.Faults().closeAfterBytes;
    if (limit >= 0 && received_ + bytes.size() >= limit) {
        bytes.truncate(static_cast<qsizetype>(limit - received_));
        keepOpen = false;
    }
    received_ += bytes.size();
    if (!bytes.isEmpty()) {
        for (const Reply& reply : session_->Feed(bytes))
            queue_.Push(reply, clock_.elapsed());
        flush();
        emit Changed();
    }
    return keepOpen;
}

void Connection::flush()
{
    const QByteArray due = queue_.TakeDue(clock_.elapsed());
    if (!due.isEmpty() && !ended_)
        writer_(due);
    const qint64 next = queue_.NextDueMs();
    if (next >= 0)
        timer_.start(static_cast<int>(std::max<qint64>(0, next - clock_.elapsed())));
}

void Connection::End()
{
    if (ended_)
        return;
    ended_ = true;
    timer_.stop();
    queue_.Clear();
    session_->End();
    emit Changed();
}

} // namespace vprinter
