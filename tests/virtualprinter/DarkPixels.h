#pragma once

#include <QImage>
#include <QRect>

namespace vprinter::test {

// Dark pixels inside a rectangle of a printed job's picture.
inline int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

} // namespace vprinter::test
