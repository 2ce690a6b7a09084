#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

namespace ppu {

// The most bytes a download takes from a file that has no size of its own (a pipe, a
// character device such as /dev/zero): such a file is read whole before anything is sent.
constexpr qint64 MaxStreamedFileBytes = 64 * 1024 * 1024;

// A file opened to be sent to a printer, with the number of bytes it gives. A regular
// file is read as it is sent; anything else gives its bytes only once and tells no size,
// so it is read whole here, up to MaxStreamedFileBytes; one that gives no bytes is
// refused (a pipe whose writer failed, not a file the user made empty). On failure
// `device` is null and `error` says why.
struct SendSource {
    std::unique_ptr<QIODevice> device;
    qint64 size = 0;
    QString error;
};
SendSource OpenSendSource(const QString& path);

} // namespace ppu
