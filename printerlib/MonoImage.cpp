/*
 * Turns a picture into one byte per dot, 1 for black and 0 for white, row by row. Each pixel is
 * laid on white and reduced to grey, then cut at 128, either directly or with the rounding error
 * spread over its neighbours.
 */
#include "MonoImage.h"

#include <QColor>

namespace ppu {

namespace {

// Grey level (0 black .. 255 white) of a premultiplied pixel laid on white paper.
int GreyOnWhite(QRgb pixel)
{
    // Premultiplied colours never exceed alpha, so adding the missing part keeps them within 255.
    // Half-transparent black with alpha 128 becomes grey 127.
    const int paper = 255 - qAlpha(pixel);
    const int r = qRed(pixel) + paper;
    const int g = qGreen(pixel) + paper;
    const int b = qBlue(pixel) + paper;
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

} // namespace

MonoImage ToMonochrome(const QImage& picture, int maxWidth, bool dither)
{
    MonoImage mono;
    if (picture.isNull())
        return mono;
    // GreyOnWhite relies on premultiplied colours.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (maxWidth > 0 && image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);

    const int w = image.width();
    const int h = image.height();
    mono.width = w;
    mono.height = h;
    mono.dots.assign(static_cast<size_t>(w) * h, 0);

    // Diffused error in sixteenths, with one guard cell on each side.
    std::vector<int> current(static_cast<size_t>(w) + 2, 0);
    std::vector<int> next(static_cast<size_t>(w) + 2, 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = mono.dots.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const int grey = GreyOnWhite(line[x]);
            if (!dither) {
                out[x] = grey < 128 ? 1 : 0;
                continue;
            }
            // Pixel x keeps its error in cell x + 1, so the edge pixels can write to both sides
            // without a bounds test.
            const int value = grey + current[x + 1] / 16;
            const bool black = value < 128;
            out[x] = black ? 1 : 0;
            // Grey 100 with no carried error prints black and leaves 100; the right neighbour
            // receives 700 sixteenths, that is 43.
            const int error = value - (black ? 0 : 255);
            current[x + 2] += error * 7;
            next[x] += error * 3;
            next[x + 1] += error * 5;
            next[x + 2] += error;
        }
        if (dither) {
            // The errors gathered for the row below become current, and the used row is cleared
            // for the one after.
            current.swap(next);
            std::fill(next.begin(), next.end(), 0);
        }
    }
    return mono;
}

} // namespace ppu
