/*
 * Draws a print job's texts, images and boxes into a one-bit picture of the paper, and hands it
 * out as an image, as PNG bytes or as a PNG file. RenderJob sorts the elements by their order
 * number, paints each band of rows with the elements that touch it, and packs the result into the
 * paper. The drawing helpers work in receipt coordinates, and painter settings are restored after
 * each element. Text uses a shared cache of fonts fitted to the cell size, as do the proportional
 * measuring functions.
 */
#include "JobRenderer.h"

#include "Bitmaps.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace vprinter {
namespace {

// Rows drawn at a time: the picture of a two-metre receipt never exists in colour.
constexpr int BandRows = 256;
// Dots across per dot up of italic text.
constexpr double ItalicSlant = 0.25;

struct FontKey {
    int width;
    int height;
    bool bold;
    bool proportional = false;
    bool operator==(const FontKey&) const = default;
};
// The height is multiplied by 4 to leave the two low bits free for the flags, so 24 gives 96
// plain, 97 bold and 99 bold proportional.
size_t qHash(const FontKey& key, size_t seed = 0)
{
    return ::qHash(key.width, seed) ^
           ::qHash(key.height * 4 + (key.bold ? 1 : 0) + (key.proportional ? 2 : 0), seed << 1);
}

struct CellFont {
    QFont font;
    double ascent = 0;
};

// A font whose character cell matches the printer's: cellHeight from the top of the
// tallest glyph to the bottom of the lowest, cellWidth per column. Finding the size
// measures the font twice, so each cell size is worked out once.
// A proportional font (proportional true) has the same height; its stretch is
// cellWidth / cellHeight.
CellFont cellFont(int cellWidth, int cellHeight, bool bold, bool proportional = false)
{
    static QMutex mutex;
    static QHash<FontKey, CellFont> cache;
    const FontKey key{cellWidth, cellHeight, bold, proportional};
    QMutexLocker lock(&mutex);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QFont font(proportional ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(proportional ? QFont::SansSerif : QFont::Monospace);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    font.setBold(bold);
    const int height = std::clamp(cellHeight, 1, Dots::MaxCell);
    font.setPixelSize(height);
    const QFontMetricsF natural(font);
    // Scales the pixel size by the ratio of wanted to measured height: for a cell of 24 whose font
    // measures 28, 24 * 24 / 28 gives 20.57, cut to 20.
    const double scaled =
        natural.height() > 0 ? static_cast<double>(height) * height / natural.height() : height;
    font.setPixelSize(std::max(1, static_cast<int>(std::min(scaled, static_cast<double>(Dots::MaxCell)))));
    const QFontMetricsF sized(font);
    // The stretch is a percentage of this width. A fixed-pitch cell of 12 with an M of 10 gets
    // 120; a proportional 12 by 24 cell is measured against its height and gets 50.
    const double advance = proportional ? static_cast<double>(std::clamp(cellHeight, 1, Dots::MaxCell))
                                        : sized.horizontalAdvance(QLatin1Char('M'));
    if (advance > 0 && (!proportional || cellWidth != cellHeight))
        font.setStretch(
            std::clamp(static_cast<int>(100.0 * std::clamp(cellWidth, 1, Dots::MaxCell) / advance), 1, 4000));
    CellFont made{font, QFontMetricsF(font).ascent()};
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, made);
    return made;
}

void drawText(QPainter& painter, const JobText& text)
{
    const CellFont cell = cellFont(text.charWidth, text.charHeight, text.bold, text.length > 0);
    painter.save();
    QFont font = cell.font;
    font.setUnderline(text.underline);
    if (text.spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, text.spacing);
    painter.setFont(font);
    painter.translate(text.x, text.y);
    painter.rotate(text.rotation);
    const QRect bounds = text.Bounds();
    // Bounds covers the text after rotation, while the bar below is drawn in the rotated system,
    // so at 90 or 270 degrees the text's length is the height of the bounds.
    const int length = text.rotation % 180 == 0 ? bounds.width() : bounds.height();
    if (text.reverse) {
        painter.fillRect(QRect(0, 0, length, text.charHeight), Qt::black);
        painter.setPen(Qt::white);
    }
    // A white pen under XOR flips the pixels the glyphs cover. The mode is set after the bar,
    // which therefore covers what lies below instead of flipping it.
    if (text.invert) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
    }
    // drawText places the baseline, so the origin moves down from the top of the cell by the
    // ascent. The slant must come after this, to leave the baseline where it is.
    painter.translate(0, cell.ascent);
    // Italic: the printer slants the upright glyphs, a quarter of a dot across for
    // every dot up from the baseline, rather than switching to another typeface.
    if (text.italic)
        painter.shear(-ItalicSlant, 0);
    painter.drawText(QPointF(0, 0), text.text);
    painter.restore();
}

void drawImage(QPainter& painter, const JobImage& image)
{
    if (image.bitmap.isNull())
        return;
    painter.save();
    QImage bitmap = image.bitmap;
    if (image.invert) {
        // Black dots flip what lies below; white dots leave it alone.
        bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    painter.translate(image.x, image.y);
    const int w = image.bitmap.width() * image.scaleX;
    const int h = image.bitmap.height() * image.scaleY;
    // Rotation turns clockwise about the origin, which would carry the image off its position; the
    // shift brings its top left corner back to x, y. A 40 by 10 image at 90 degrees would span -10
    // to 0 across, so it moves right by 10.
    switch (image.rotation) {
    case 90:
        painter.translate(h, 0);
        break;
    case 180:
        painter.translate(w, h);
        break;
    case 270:
        painter.translate(0, w);
        break;
    default:
        break;
    }
    painter.rotate(image.rotation);
    painter.drawImage(QRect(0, 0, w, h), bitmap);
    painter.restore();
}

// An ellipse (a ring of the thickness, or filled) or a diagonal line as a band of the
// thickness across, from corner to corner of the box.
void drawShape(QPainter& painter, const JobBox& box, const QRect& r, const QColor& ink)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const int t = std::max(1, box.thickness);
    const QRectF outer(r.left(), r.top(), r.width(), r.height());
    if (box.shape == JobBox::Shape::Ellipse) {
        path.addEllipse(outer);
        // Under the odd-even rule the inner ellipse becomes a hole. A 40 by 20 box with thickness
        // 5 leaves one of 30 by 10; at thickness 10 nothing would be left, so the ellipse is
        // filled.
        if (box.thickness > 0 && t * 2 < std::min(r.width(), r.height()))
            path.addEllipse(outer.adjusted(t, t, -t, -t));
    } else {
        const bool rising = box.shape == JobBox::Shape::RisingLine;
        const qreal top = outer.top();
        const qreal bottom = outer.bottom();
        const qreal left = outer.left();
        const qreal right = outer.right();
        // The band is measured horizontally and kept within the box: thickness 10 in a box 100
        // wide runs from 0..10 on one edge to 90..100 on the other.
        const qreal band = std::min<qreal>(t, outer.width());
        QPolygonF band4;
        if (rising)
            band4 << QPointF(left, bottom) << QPointF(left + band, bottom) << QPointF(right, top)
                  << QPointF(right - band, top);
        else
            band4 << QPointF(left, top) << QPointF(left + band, top) << QPointF(right, bottom)
                  << QPointF(right - band, bottom);
        path.addPolygon(band4);
        path.closeSubpath();
    }
    painter.fillPath(path, ink);
}

void drawBox(QPainter& painter, const JobBox& box)
{
    painter.save();
    QColor ink = Qt::black;
    if (box.invert) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        ink = Qt::white;
    }
    const QRect r = box.rect.normalized();
    if (box.shape != JobBox::Shape::Box) {
        drawShape(painter, box, r, ink);
    } else if (box.thickness <= 0 || box.thickness * 2 >= std::min(r.width(), r.height())) {
        painter.fillRect(r, ink);
    } else {
        // The side strips lie between the top and bottom ones. Overlapping corners would be
        // flipped twice under XOR and so stay unchanged.
        const int t = box.thickness;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), t), ink);
        // bottom() is the last row inside: for rows 0 to 19 and thickness 3 the strip starts at
        // 17.
        painter.fillRect(QRect(r.left(), r.bottom() - t + 1, r.width(), t), ink);
        painter.fillRect(QRect(r.left(), r.top() + t, t, r.height() - 2 * t), ink);
        painter.fillRect(QRect(r.right() - t + 1, r.top() + t, t, r.height() - 2 * t), ink);
    }
    painter.restore();
}

using Element = std::variant<const JobText*, const JobImage*, const JobBox*>;

// Holds a pointer into the job, which must stay unchanged until rendering ends.
struct Placed {
    int order;
    QRect bounds;
    Element element;
};

} // namespace

double ProportionalAdvance(QChar c, int charWidth, int charHeight)
{
    // A pair stands for one character outside the font's plane: a square cell.
    if (c.isHighSurrogate())
        return std::clamp(charHeight, 1, Dots::MaxCell);
    if (c.isLowSurrogate())
        return 0;
    const CellFont cell = cellFont(charWidth, charHeight, false, true);
    return QFontMetricsF(cell.font).horizontalAdvance(c);
}

int ProportionalLength(QStringView text, int charWidth, int charHeight)
{
    if (text.isEmpty())
        return 0;
    const CellFont cell = cellFont(charWidth, charHeight, false, true);
    const QFontMetricsF metrics(cell.font);
    double total = 0;
    for (QChar c : text)
        total += c.isHighSurrogate()  ? std::clamp(charHeight, 1, Dots::MaxCell)
                 : c.isLowSurrogate() ? 0.0
                                      : metrics.horizontalAdvance(c);
    // Rounded up once, after summing, so fractions do not add up per character: three advances of
    // 5.5 give 17, not 18.
    return Dots::Size(static_cast<qint64>(std::ceil(total)));
}

// Returns a null image when the paper cannot be made or when cancel is set, which is looked at
// before each band.
QImage RenderJob(const PrintJob& job, const std::atomic<bool>* cancel)
{
    const int width = std::clamp(job.widthDots, 1, Dots::MaxCoordinate);
    const int height = std::clamp(job.heightDots, 1, Dots::MaxCoordinate);
    QImage paper = Bitmaps::Blank(width, height);
    if (paper.isNull())
        return paper;

    QList<Placed> placed;
    placed.reserve(job.ElementCount());
    for (const JobText& text : job.texts)
        placed.append({text.order, text.Bounds().adjusted(-2, -2, 2, 2), &text});
    for (const JobImage& image : job.images)
        placed.append({image.order, QRect(image.x, image.y, image.Width(), image.Height()), &image});
    for (const JobBox& box : job.boxes)
        placed.append({box.order, box.rect.normalized(), &box});
    // Equal order numbers keep the order of insertion: texts, then images, then boxes.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.order < b.order; });

    QImage band(width, std::min(BandRows, height), QImage::Format_RGB32);
    for (int top = 0; top < height; top += BandRows) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {};
        const int rows = std::min(BandRows, height - top);
        const QRect area(0, top, width, rows);
        band.fill(Qt::white);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);
        // Shifts receipt rows to band rows, so an element crossing a band edge is drawn in both
        // bands and each clips its own part. For 600 rows the bands start at 0, 256 and 512, the
        // last with 88 rows.
        painter.translate(0, -top);
        if (!job.base.isNull())
            painter.drawImage(area, job.base, area);
        for (const Placed& item : placed) {
            if (!item.bounds.intersects(area))
                continue;
            if (const auto* text = std::get_if<const JobText*>(&item.element))
                drawText(painter, **text);
            else if (const auto* image = std::get_if<const JobImage*>(&item.element))
                drawImage(painter, **image);
            else
                drawBox(painter, *std::get<const JobBox*>(item.element));
        }
        painter.end();
        // A dot prints where the band is darker than mid grey. Qt's threshold conversion
        // makes exactly that cut (qGray < 128, 1 = black, unused bits of the last byte
        // clear), in one pass over the band.
        const QImage dots = band.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
        // Width 580 takes 73 bytes; with a row stride of 76 the other three are zeroed, so the
        // padding holds no leftovers.
        const size_t used = static_cast<size_t>((width + 7) / 8);
        const size_t stride = static_cast<size_t>(paper.bytesPerLine());
        for (int y = 0; y < rows; ++y) {
            uchar* target = paper.scanLine(top + y);
            std::memcpy(target, dots.constScanLine(y), used);
            std::memset(target + used, 0, stride - used);
        }
    }
    return paper;
}

// Empty bytes mean that rendering was cancelled or the picture could not be made.
QByteArray JobPng(const PrintJob& job, const std::atomic<bool>* cancel)
{
    const QImage picture = RenderJob(job, cancel);
    QByteArray png;
    if (picture.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Passes no cancel flag, so rendering runs to its end; a null picture makes save return false.
bool WriteJobPng(const PrintJob& job, const QString& path)
{
    return RenderJob(job).save(path, "PNG");
}

} // namespace vprinter
