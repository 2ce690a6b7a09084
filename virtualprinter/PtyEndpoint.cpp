/*
 * Runs the printer's end of a pseudo-terminal from Qt's event loop. Open creates the terminal and
 * its notifiers; what readable takes from the master side goes to a Connection, and the answers
 * come back through write into pending_, which writable empties as the client reads. When a read
 * shows that no client is left, the session ends and reading is switched off until opened or the
 * retry timer switches it on again. Close undoes all of this in an order that keeps notifiers from
 * outliving their descriptors.
 */
#include "PtyEndpoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace vprinter {

PtyEndpoint::PtyEndpoint(VirtualPrinter& printer, QObject* parent) : QObject(parent), printer_(printer)
{
    retry_.setSingleShot(true);
    retry_.setInterval(50);
    // The timer only switches reading on again. If there is still no client, readable meets the
    // hang-up once more and restarts it, so without a watch the terminal is polled about every 50
    // ms.
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (notifier_)
            notifier_->setEnabled(true);
    });
}

PtyEndpoint::~PtyEndpoint()
{
    Close();
}

bool PtyEndpoint::Open(QString& error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        // The message is built before Close, whose own system calls could overwrite errno.
        error = QStringLiteral("cannot create a pseudo-terminal: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        Close();
        return false;
    }
    path_ = QString::fromLocal8Bit(::ptsname(master_));
    // Make the line raw once from the terminal side; the setting stays with the terminal.
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Without raw mode the terminal would echo answers back and translate control bytes, which
    // spoils binary data. If this open fails, the endpoint still works with the default settings.
    if (slave >= 0) {
        termios settings = {};
        if (::tcgetattr(slave, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(slave, TCSANOW, &settings);
        }
        ::close(slave);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyEndpoint::readable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    // Enabled only while pending_ holds bytes; a writable terminal would otherwise fire this
    // notifier without pause.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PtyEndpoint::writable);
    // Set up after the open above, so the printer's own open gives no notice. On failure watch_
    // stays negative, which tells readable to use the timer.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 && ::inotify_add_watch(watch_, ::ptsname(master_), IN_OPEN) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
    if (watch_ >= 0) {
        watchNotifier_ = std::make_unique<QSocketNotifier>(watch_, QSocketNotifier::Read);
        connect(watchNotifier_.get(), &QSocketNotifier::activated, this, &PtyEndpoint::opened);
    }
    return true;
}

void PtyEndpoint::opened()
{
    // Take the notices; whatever they say, the terminal is worth reading again.
    char events[4096];
    // The queue must be emptied, or its notifier would fire again at once.
    while (::read(watch_, events, sizeof events) > 0) {
    }
    if (notifier_)
        notifier_->setEnabled(true);
}

void PtyEndpoint::StateChanged()
{
    if (connection_)
        connection_->StateChanged();
}

// Drops unread answers too, so that the next client does not receive those of the last one.
void PtyEndpoint::endSession()
{
    pending_.clear();
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    connection_.reset();
}

// Works on a partly opened endpoint and may be called twice, since closed descriptors become -1.
// Each notifier goes before the descriptor it watches is closed.
void PtyEndpoint::Close()
{
    retry_.stop();
    watchNotifier_.reset();
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    notifier_.reset();
    writeNotifier_.reset();
    pending_.clear();
    connection_.reset();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyEndpoint::readable()
{
    char buffer[16384];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count > 0) {
        // A session begins with the first bytes received, not with the opening of the terminal.
        if (!connection_) {
            connection_ = std::make_unique<Connection>(
                printer_, [this](const QByteArray& bytes) { return write(bytes); });
            connect(connection_.get(), &Connection::Changed, this, &PtyEndpoint::Changed);
            // Queued, here and below, so that the connection is not destroyed while one of its own
            // methods is still running.
            connect(connection_.get(), &Connection::MustClose, this, &PtyEndpoint::endSession,
                    Qt::QueuedConnection);
        }
        if (!connection_->Receive(QByteArray(buffer, count)))
            QMetaObject::invokeMethod(this, &PtyEndpoint::endSession, Qt::QueuedConnection);
        return;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // No client holds the terminal open (EIO): its session, if any, is over.
    endSession();
    notifier_->setEnabled(false);
    if (watch_ < 0)
        retry_.start();
}

// Returns the number of bytes still waiting after an immediate attempt to write, so the connection
// learns its backlog.
qint64 PtyEndpoint::write(const QByteArray& bytes)
{
    pending_.append(bytes);
    writable();
    return pending_.size();
}

void PtyEndpoint::writable()
{
    qsizetype done = 0;
    // With 100 bytes pending, if the terminal takes 60 and then reports EAGAIN, done is 60; the
    // other 40 stay and the write notifier resumes with them.
    while (done < pending_.size()) {
        const ssize_t count = ::write(master_, pending_.constData() + done, pending_.size() - done);
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                done = pending_.size(); // nobody holds the terminal: the answers are lost
                break;
            }
            break; // the client has not read yet: the rest waits for it
        }
        done += count;
    }
    pending_.remove(0, done);
    if (writeNotifier_)
        writeNotifier_->setEnabled(!pending_.isEmpty());
}

} // namespace vprinter
