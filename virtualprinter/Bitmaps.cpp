/*
 * Builds one-bit pictures in which a set bit is a black dot. FromColumns and FromRows convert
 * graphics held in memory, while RowCollector takes rows in pieces of any size and hands them to a
 * callback as parts of limited height. Its Take keeps the position between calls, and Finish must
 * follow the last Take to deliver a part that is not full.
 */
#include "Bitmaps.h"

#include <algorithm>
#include <cstring>

namespace vprinter::Bitmaps {

// Gives a null image when a side is below 1 or the memory cannot be had; callers have to test for
// that before touching the bits.
QImage Blank(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage has undefined contents, so it is cleared to white.
    image.fill(0);
    return image;
}

// Each column is heightBytes bytes from top to bottom, highest bit uppermost. With 3 bytes per
// column, byte 7 belongs to x = 2 and covers y 8 to 15.
QImage FromColumns(QByteArrayView data, int widthDots, int heightBytes)
{
    QImage image = Blank(widthDots, heightBytes * 8);
    if (image.isNull())
        return image;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int x = 0; x < widthDots; ++x) {
        const uchar mask = static_cast<uchar>(0x80 >> (x & 7));
        uchar* column = bits + (x >> 3);
        for (int row = 0; row < heightBytes; ++row) {
            const qsizetype at = static_cast<qsizetype>(x) * heightBytes + row;
            // Columns missing from short data count as blank.
            const unsigned char byte = at < data.size() ? static_cast<unsigned char>(data[at]) : 0;
            if (byte == 0)
                continue;
            for (int bit = 0; bit < 8; ++bit) {
                if (byte & (0x80 >> bit))
                    column[(row * 8 + bit) * stride] |= mask;
            }
        }
    }
    return image;
}

QImage FromRows(QByteArrayView data, int widthBytes, int height, bool zeroPrints)
{
    QImage image = Blank(widthBytes * 8, height);
    // Also catches a width of 0 before it is used as a divisor below.
    if (image.isNull())
        return image;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Rows past the end of the data stay blank: a graphic may declare far more rows than it sends.
    const qsizetype filled = std::min<qsizetype>(height, (data.size() + widthBytes - 1) / widthBytes);
    // Copied row by row because QImage pads its lines. With 10 bytes at 4 per row, three rows are
    // filled and the last gets 2 bytes.
    for (qsizetype y = 0; y < filled; ++y) {
        uchar* line = bits + y * stride;
        const qsizetype start = y * widthBytes;
        const qsizetype available = std::min<qsizetype>(data.size() - start, widthBytes);
        std::memcpy(line, data.data() + start, static_cast<size_t>(available));
        // Only bytes that arrived are inverted; inverting the missing ones would print them black.
        if (zeroPrints) {
            for (qsizetype i = 0; i < available; ++i)
                line[i] = static_cast<uchar>(~line[i]);
        }
    }
    return image;
}

RowCollector::RowCollector(int widthBytes, qint64 rows, int keepWidthBytes, int keepRows, int partRows,
                           Part part, bool zeroPrints)
    : widthBytes_(std::max(0, widthBytes)), rows_(std::max<qint64>(0, rows)),
      keepWidthBytes_(std::clamp(keepWidthBytes, 0, std::max(0, widthBytes))),
      keepRows_(static_cast<int>(std::clamp<qint64>(keepRows, 0, rows_))), partRows_(std::max(1, partRows)),
      part_(std::move(part)), zeroPrints_(zeroPrints)
{
}

void RowCollector::Take(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && widthBytes_ > 0) {
        if (row_ >= keepRows_ || keepWidthBytes_ == 0) {
            // Nothing of the rest is kept: only count it.
            const qint64 left = (row_ * widthBytes_ + column_);
            const qint64 total = rows_ * widthBytes_;
            // Never counts past the declared size. At row 5, column 2 of 4-byte rows, 7 bytes lead
            // from position 22 to 29: row 7, column 1.
            const qint64 skip = std::min<qint64>(bytes.size(), total - left);
            const qint64 position = left + skip;
            row_ = position / widthBytes_;
            column_ = static_cast<int>(position % widthBytes_);
            bytes = bytes.sliced(skip);
            // All rows are in; without this return the loop would not end.
            if (skip == 0)
                return;
            continue;
        }
        if (current_.isNull()) {
            // The last part may be shorter: 100 kept rows in parts of 40 give 40, 40 and 20.
            const int rows = static_cast<int>(std::min<qint64>(partRows_, keepRows_ - row_));
            current_ = Blank(keepWidthBytes_ * 8, rows);
            partFirstRow_ = static_cast<int>(row_);
            rowsInPart_ = 0;
            if (current_.isNull())
                return;
        }
        const qsizetype inRow = std::min<qsizetype>(bytes.size(), widthBytes_ - column_);
        // Bytes right of the kept width are passed over. With 6 of 10 bytes kept, 5 bytes arriving
        // at column 4 leave 2 to copy.
        const qsizetype kept = std::clamp<qsizetype>(keepWidthBytes_ - column_, 0, inRow);
        if (kept > 0) {
            uchar* line = current_.scanLine(rowsInPart_) + column_;
            std::memcpy(line, bytes.data(), static_cast<size_t>(kept));
            if (zeroPrints_) {
                for (qsizetype i = 0; i < kept; ++i)
                    line[i] = static_cast<uchar>(~line[i]);
            }
        }
        column_ += static_cast<int>(inRow);
        bytes = bytes.sliced(inRow);
        if (column_ == widthBytes_) {
            column_ = 0;
            ++row_;
            ++rowsInPart_;
            if (rowsInPart_ == current_.height())
                emitPart();
        }
    }
}

void RowCollector::emitPart()
{
    if (current_.isNull())
        return;
    QImage part = current_;
    // An empty current_ is what makes Take start the next part.
    current_ = QImage();
    // Cuts off rows that were not completed, including one only partly received.
    if (rowsInPart_ < part.height())
        part = part.copy(0, 0, part.width(), std::max(1, rowsInPart_));
    if (rowsInPart_ > 0 && part_)
        part_(part, partFirstRow_);
    rowsInPart_ = 0;
}

// A second call in a row delivers nothing, because current_ is null by then.
void RowCollector::Finish()
{
    emitPart();
}

} // namespace vprinter::Bitmaps
