#pragma once

#include <cstddef>
#include <vector>

class QImage;

namespace ppu {

// A picture as the print head sees it: one dot per pixel, black or white.
struct MonoImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> dots; // row by row, 1 = black

    bool Black(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x] != 0; }
};

// Flattens transparency onto white paper, scales pictures wider than maxWidth down
// to it (keeping the aspect ratio) and reduces them to black and white: with
// Floyd-Steinberg error diffusion when dither is set, else cut at mid grey. Part of the
// picture module (PictureCodec.h), which links Qt Gui.
MonoImage ToMonochrome(const QImage& picture, int maxWidth, bool dither);

} // namespace ppu
