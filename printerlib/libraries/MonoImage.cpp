#include "MonoImage.h"

#include <QColor>
#include <QImage>

#include <algorithm>

namespace ppu {

namespace {

// Grey level (0 black .. 255 white) of a premultiplied pixel laid on white paper,
// with the usual luma weights in 1/256 steps.
inline int GreyOnWhite(QRgb pixel)
{
    const int paper = 255 - qAlpha(pixel);
    const int r = qRed(pixel) + paper;
    const int g = qGreen(pixel) + paper;
    const int b = qBlue(pixel) + paper;
    return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

} // namespace

MonoImage ToMonochrome(const QImage& picture, int maxWidth, bool dither)
{
    MonoImage mono;
    if (picture.isNull())
        return mono;
    // Opaque 32-bit pictures already read as premultiplied; others are converted.
    QImage image =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (maxWidth > 0 && image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const int w = image.width();
    const int h = image.height();
    mono.width = w;
    mono.height = h;
    mono.dots.assign(static_cast<size_t>(w) * h, 0);

    if (!dither) {
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            unsigned char* out = mono.dots.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = GreyOnWhite(line[x]) < 128 ? 1 : 0;
        }
        return mono;
    }

    // Floyd-Steinberg: the error of each dot goes 7/16 right, 3/16 down-left,
    // 5/16 down and 1/16 down-right. Errors are kept in sixteenths, with one guard
    // cell on each side of the row.
    std::vector<int> current(static_cast<size_t>(w) + 2, 0);
    std::vector<int> next(static_cast<size_t>(w) + 2, 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = mono.dots.data() + static_cast<size_t>(y) * w;
        int* here = current.data() + 1;
        int* below = next.data() + 1;
        for (int x = 0; x < w; ++x) {
            const int value = GreyOnWhite(line[x]) + (here[x] >> 4);
            const bool black = value < 128;
            out[x] = black ? 1 : 0;
            const int error = black ? value : value - 255;
            here[x + 1] += error * 7;
            below[x - 1] += error * 3;
            below[x] += error * 5;
            below[x + 1] += error;
        }
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    return mono;
}

} // namespace ppu
