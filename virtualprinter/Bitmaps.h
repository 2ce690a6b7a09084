#pragma once

#include <QByteArrayView>
#include <QImage>
#include <functional>

namespace vprinter {

// One-bit pictures as printers receive them.
namespace Bitmaps {

// A white picture of one bit per dot (colour index 1 prints); null when it cannot be had.
QImage Blank(int width, int height);
// Bytes in columns of 8 vertical dots each, left to right, top dot in the high bit:
// widthDots columns of heightBytes bytes (FS q, GS *, ESC *).
QImage FromColumns(QByteArrayView data, int widthDots, int heightBytes);
// Rows of widthBytes bytes, most significant bit leftmost (GS v 0, GS ( L, ^GF...).
QImage FromRows(QByteArrayView data, int widthBytes, int height, bool zeroPrints = false);

// Collects rows of a picture as its bytes arrive, keeping no more than a printer
// can print: each row is cut to keepWidthBytes and rows past keepRows are dropped.
// Every partRows rows (and at the end) the rows so far leave as one picture part.
class RowCollector {
public:
    using Part = std::function<void(const QImage& part, int firstRow)>;
    RowCollector(int widthBytes, qint64 rows, int keepWidthBytes, int keepRows, int partRows, Part part,
                 bool zeroPrints = false);
    void Take(QByteArrayView bytes);
    // Sends the rows not yet sent.
    void Finish();

private:
    void emitPart();

    int widthBytes_;
    qint64 rows_;
    int keepWidthBytes_;
    int keepRows_;
    int partRows_;
    Part part_;
    bool zeroPrints_;
    QImage current_;
    int partFirstRow_ = 0;
    int rowsInPart_ = 0;
    qint64 row_ = 0;
    int column_ = 0; // byte within the current row
};

} // namespace Bitmaps
} // namespace vprinter
