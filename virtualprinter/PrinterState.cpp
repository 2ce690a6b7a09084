/*
 * Turns the activity counts into JSON, keeps the newest bytes of a stream in a ring, and adds up
 * what stored pictures and files take. The memory figures are worked out from the lists at each
 * call, so no running total can drift from them. No memory limit is enforced here; the functions
 * only report sizes.
 */
#include "PrinterState.h"

#include <algorithm>
#include <cstring>

namespace vprinter {

// A counter added to the struct reaches the JSON only when it is listed here as well.
QJsonObject Counters::ToJson() const
{
    return QJsonObject{{"connections", connections},
                       {"bytesReceived", bytesReceived},
                       {"bytesSent", bytesSent},
                       {"blockReads", blockReads},
                       {"blockWrites", blockWrites},
                       {"blockWritesRejected", blockWritesRejected},
                       {"configPages", configPages},
                       {"lengthQueries", lengthQueries},
                       {"firmwareRequests", firmwareRequests},
                       {"codePageChanges", codePageChanges},
                       {"fontDownloads", fontDownloads},
                       {"fontPackets", fontPackets},
                       {"fontPacketsRejected", fontPacketsRejected},
                       {"imagesDefined", imagesDefined},
                       {"imagesPrinted", imagesPrinted},
                       {"labelsPrinted", labelsPrinted},
                       {"filesStored", filesStored},
                       {"filesDeleted", filesDeleted},
                       {"programsRun", programsRun},
                       {"programLinesSkipped", programLinesSkipped},
                       {"statusQueries", statusQueries},
                       {"jobsNotPrinted", jobsNotPrinted},
                       {"connectionsDropped", connectionsDropped},
                       {"drawerKicks", drawerKicks}};
}

void ByteRing::Append(QByteArrayView bytes)
{
    // Counts the bytes that are not kept too, so Total can exceed Size.
    total_ += bytes.size();
    if (capacity_ <= 0)
        return;
    // Such input replaces the whole ring; head_ 0 then makes Bytes read from the start.
    if (bytes.size() >= capacity_) {
        ring_ = bytes.last(capacity_).toByteArray();
        head_ = 0;
        full_ = true;
        return;
    }
    if (ring_.size() < capacity_)
        ring_.resize(capacity_);
    // With capacity 256 and head_ 250, ten bytes split into six at the end and four at the start;
    // head_ becomes 260, then 4, and the ring is full.
    const qsizetype first = std::min(bytes.size(), capacity_ - head_);
    std::memcpy(ring_.data() + head_, bytes.data(), static_cast<size_t>(first));
    std::memcpy(ring_.data(), bytes.data() + first, static_cast<size_t>(bytes.size() - first));
    head_ += bytes.size();
    if (head_ >= capacity_) {
        head_ -= capacity_;
        full_ = true;
    }
}

QByteArray ByteRing::Bytes() const
{
    // Before the first wrap, what lies from head_ on was never written.
    if (!full_)
        return ring_.left(head_);
    return ring_.mid(head_) + ring_.left(head_);
}

void ByteRing::Clear()
{
    ring_.clear();
    head_ = 0;
    full_ = false;
    total_ = 0;
}

qint64 PrinterState::ImageBytes() const
{
    // A row takes one bit per dot, rounded up to whole bytes: 10 by 3 dots need 2 * 3 = 6.
    qint64 bytes = 0;
    for (const QImage& image : images)
        bytes += static_cast<qint64>((image.width() + 7) / 8) * image.height();
    for (const QImage& image : graphics)
        bytes += static_cast<qint64>((image.width() + 7) / 8) * image.height();
    return bytes;
}

int PrinterState::UsedBytes(bool flash) const
{
    int used = 0;
    for (const StoredFile& file : files) {
        if (file.flash == flash)
            used += static_cast<int>(file.data.size());
    }
    return used;
}

int PrinterState::FreeBytes(bool flash) const
{
    return (flash ? FlashCapacity : DramCapacity) - UsedBytes(flash);
}

// The pointer leads into files, so it must not be used after that list changes.
const StoredFile* PrinterState::File(const QString& name, bool flash) const
{
    for (const StoredFile& file : files) {
        if (file.flash == flash && file.name.compare(name, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

} // namespace vprinter
