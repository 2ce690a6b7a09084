/*
 * Collects the texts, images and boxes of one print job and describes them as JSON. The Add()
 * overloads bring geometry into range, number the elements in one common sequence and then call
 * flattenWhenFull(), which draws a job that has grown too large into its base picture and empties
 * the lists. ReleaseBitmaps() later frees the pictures but keeps their sizes, so ToJson() can
 * still report them.
 */
#include "PrintJob.h"

#include "JobRenderer.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace vprinter {

namespace Dots {
// Takes 64 bits so that a sum or product too large for int can be limited here instead of
// overflowing at the caller.
int Coordinate(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, -MaxCoordinate, MaxCoordinate));
}
int Size(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, 0, MaxCoordinate));
}
int Cell(double value)
{
    // Converting an infinity or NaN to int is undefined, so they are settled first: plus infinity
    // gives MaxCell, while minus infinity and NaN, which fails the comparison, give 1.
    if (!std::isfinite(value))
        return value > 0 ? MaxCell : 1;
    // Fractions are cut off, and a cell is at least one dot.
    return static_cast<int>(std::clamp(value, 1.0, static_cast<double>(MaxCell)));
}
} // namespace Dots

int JobText::Columns(QChar c)
{
    // A character outside the basic plane is a surrogate pair: its high half counts 2 and its low
    // half 0, so the pair takes two columns.
    if (c.isLowSurrogate())
        return 0;
    const char16_t u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
    return wide ? 2 : 1;
}

QRect JobText::Bounds() const
{
    int columns = 0;
    for (QChar c : text)
        columns += Columns(c);
    // A given length wins over counting cells. Otherwise three narrow characters of width 10 and
    // spacing 2 give 36; the product is formed in 64 bits and then limited.
    const int along = length > 0 ? length : Dots::Size(static_cast<qint64>(columns) * (charWidth + spacing));
    // x and y are where the text starts, so the rectangle's corner moves with the rotation. At
    // (100, 50), height 20 and length 36, a rotation of 90 covers x from 80 and y from 50, 20 wide
    // and 36 high.
    switch (rotation) {
    case 90:
        return QRect(x - charHeight, y, charHeight, along);
    case 180:
        return QRect(x - along, y - charHeight, along, charHeight);
    case 270:
        return QRect(x, y - along, charHeight, along);
    default:
        return QRect(x, y, along, charHeight);
    }
}

int JobImage::Width() const
{
    const QSize size = bitmap.isNull() ? sourceSize : bitmap.size();
    // The scales belong to the bitmap's own axes, so a quarter turn swaps them together with the
    // sides: 100 by 40 with scaleX 2 and scaleY 3, turned by 90, is 120 wide and 200 high.
    return (rotation == 90 || rotation == 270) ? size.height() * scaleY : size.width() * scaleX;
}

int JobImage::Height() const
{
    const QSize size = bitmap.isNull() ? sourceSize : bitmap.size();
    return (rotation == 90 || rotation == 270) ? size.width() * scaleX : size.height() * scaleY;
}

void PrintJob::Add(JobText text)
{
    text.x = Dots::Coordinate(text.x);
    text.y = Dots::Coordinate(text.y);
    text.charWidth = Dots::Cell(text.charWidth);
    text.charHeight = Dots::Cell(text.charHeight);
    text.length = Dots::Size(text.length);
    // One counter serves all three lists, which keeps the printing order between texts, images and
    // boxes.
    text.order = nextOrder++;
    texts.append(std::move(text));
    flattenWhenFull();
}

void PrintJob::Add(JobImage image)
{
    image.x = Dots::Coordinate(image.x);
    image.y = Dots::Coordinate(image.y);
    image.order = nextOrder++;
    // Must be added before the move below, which leaves the parameter's bitmap unusable.
    bitmapBytes += image.bitmap.sizeInBytes();
    images.append(std::move(image));
    flattenWhenFull();
}

void PrintJob::Add(JobBox box)
{
    // A rectangle with a negative width or height is turned round first; Size() would otherwise
    // make that side 0.
    const QRect r = box.rect.normalized();
    box.rect = QRect(Dots::Coordinate(r.x()), Dots::Coordinate(r.y()), Dots::Size(r.width()),
                     Dots::Size(r.height()));
    box.order = nextOrder++;
    boxes.append(box);
    flattenWhenFull();
}

// Keeps memory bounded by element count and bitmap bytes. Reaching a limit exactly is still
// allowed.
void PrintJob::flattenWhenFull()
{
    if (ElementCount() <= MaxElements && bitmapBytes <= MaxBitmapBytes)
        return;
    // Drawn and counted while the lists are still filled. The order counter is not reset, so later
    // elements keep higher numbers.
    base = RenderJob(*this);
    flattenedElements += ElementCount();
    texts.clear();
    images.clear();
    boxes.clear();
    bitmapBytes = 0;
}

void PrintJob::ReleaseBitmaps()
{
    for (JobImage& image : images) {
        if (!image.bitmap.isNull()) {
            // The size is saved before the bitmap goes, as Width() and Height() fall back on it.
            // The null check keeps a second call from overwriting it.
            image.sourceSize = image.bitmap.size();
            image.bitmap = QImage();
        }
    }
    base = QImage();
    bitmapBytes = 0;
}

namespace {

QString ShapeName(JobBox::Shape shape)
{
    switch (shape) {
    case JobBox::Shape::Ellipse:
        return QStringLiteral("ellipse");
    case JobBox::Shape::RisingLine:
        return QStringLiteral("rising-line");
    case JobBox::Shape::FallingLine:
        return QStringLiteral("falling-line");
    case JobBox::Shape::Box:
        break;
    }
    return QStringLiteral("box");
}

} // namespace

QString PrintJob::KindName(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return QStringLiteral("receipt");
    case Kind::Label:
        return QStringLiteral("label");
    case Kind::ConfigPage:
        return QStringLiteral("config-page");
    }
    return {};
}

// Gives only the texts still in the list; those already flattened into the base picture are not
// included.
QStringList PrintJob::Lines() const
{
    QStringList lines;
    for (const JobText& text : texts)
        lines << text.text;
    return lines;
}

QJsonObject PrintJob::ToJson(bool detail) const
{
    if (detail && !detailJson_.isEmpty()) {
        // The stored object is copied and its "png" set afresh, since that field may change after
        // the description was stored.
        QJsonObject json = detailJson_;
        json.insert("png", png);
        return json;
    }
    QJsonObject json{{"index", index},
                     {"kind", KindName(kind)},
                     {"language", LanguageName(language)},
                     {"widthDots", widthDots},
                     {"heightDots", heightDots},
                     {"copies", copies},
                     {"open", open},
                     {"png", png}};
    if (continued)
        json.insert("continued", true);
    if (flattenedElements > 0)
        json.insert("flattenedElements", flattenedElements);
    if (!detail) {
        // Flattened elements are counted in, so the number does not drop when the lists are
        // emptied.
        json.insert("elements", ElementCount() + flattenedElements);
        return json;
    }
    QJsonArray textArray;
    for (const JobText& text : texts) {
        textArray.append(QJsonObject{{"x", text.x},
                                     {"y", text.y},
                                     {"charWidth", text.charWidth},
                                     {"charHeight", text.charHeight},
                                     {"rotation", text.rotation},
                                     {"text", text.text}});
    }
    QJsonArray imageArray;
    for (const JobImage& image : images) {
        QJsonObject entry{{"number", image.number},
                          {"x", image.x},
                          {"y", image.y},
                          {"widthDots", image.Width()},
                          {"heightDots", image.Height()}};
        if (!image.symbology.isEmpty()) {
            entry.insert("symbology", image.symbology);
            entry.insert("data", image.data);
        }
        imageArray.append(entry);
    }
    QJsonArray boxArray;
    for (const JobBox& box : boxes) {
        boxArray.append(QJsonObject{{"x", box.rect.x()},
                                    {"y", box.rect.y()},
                                    {"width", box.rect.width()},
                                    {"height", box.rect.height()},
                                    {"thickness", box.thickness},
                                    {"shape", ShapeName(box.shape)}});
    }
    json.insert("texts", textArray);
    json.insert("images", imageArray);
    json.insert("boxes", boxArray);
    // Only a closed job with a number is stored. From then on, changes to fields other than "png"
    // no longer show in the detailed form.
    if (!open && index > 0)
        detailJson_ = json;
    return json;
}

} // namespace vprinter
