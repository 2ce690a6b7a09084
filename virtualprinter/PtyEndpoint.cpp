#include "PtyEndpoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vprinter {

PtyEndpoint::PtyEndpoint(VirtualPrinter& printer, QObject* parent) : QObject(parent), printer_(printer)
{
    retry_.setSingleShot(true);
    retry_.setInterval(50);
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
        error = QStringLiteral("cannot create a pseudo-terminal: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        Close();
        return false;
    }
    path_ = QString::fromLocal8Bit(::ptsname(master_));
    // Make the line raw once from the terminal side; the setting stays with the terminal.
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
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
    return true;
}

void PtyEndpoint::Close()
{
    retry_.stop();
    notifier_.reset();
    connection_.reset();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyEndpoint::readable()
{
    char buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count > 0) {
        if (!connection_) {
            connection_ =
                std::make_unique<Connection>(printer_, [this](const QByteArray& bytes) { write(bytes); });
            connect(connection_.get(), &Connection::Changed, this, &PtyEndpoint::Changed);
        }
        connection_->Receive(QByteArray(buffer, count));
        return;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // No client holds the terminal open (EIO): its session, if any, is over.
    connection_.reset();
    notifier_->setEnabled(false);
    retry_.start();
}

void PtyEndpoint::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            return; // the client stopped reading; the printer does not wait for it
        }
        done += count;
    }
}

} // namespace vprinter
