/*
 * Opens a path for sending and returns either the open file itself or, for a sequential device, a
 * memory buffer filled from it, so callers read both alike.
 */
#include "SendSource.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace ppu {

SendSource OpenSendSource(const QString& path)
{
    SendSource source;
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each piece of a regular file is read from it as it is now.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        source.error = file->errorString();
        return source;
    }
    if (!file->isSequential()) {
        source.size = file->size();
        source.device = std::move(file);
        return source;
    }
    QByteArray content;
    while (content.size() <= MaxStreamedFileBytes) {
        // Near the cap this asks for one byte beyond it, so exactly 67108864 bytes pass and
        // 67108865 are refused below.
        const QByteArray piece =
            file->read(std::min<qint64>(1 << 16, MaxStreamedFileBytes + 1 - content.size()));
        if (piece.isEmpty())
            break;
        content += piece;
    }
    // An empty piece ends the loop at the end of data and on failure alike; only the error state
    // tells them apart.
    if (file->error() != QFileDevice::NoError) {
        source.error = file->errorString();
        return source;
    }
    if (content.size() > MaxStreamedFileBytes) {
        source.error = QStringLiteral("it gives more than %1 bytes").arg(MaxStreamedFileBytes);
        return source;
    }
    if (content.isEmpty()) {
        source.error = QStringLiteral("the file gave no bytes");
        return source;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(content);
    buffer->open(QIODevice::ReadOnly);
    source.size = content.size();
    source.device = std::move(buffer);
    return source;
}

} // namespace ppu
