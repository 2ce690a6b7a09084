#pragma once

#include "MonoImage.h"

#include <QString>

namespace ppu {

// Reading picture files for the image download. The readers come with Qt Gui, which
// takes a program twice as long to start, so they live in a module of their own
// (ppu-pictures.so, ppu-pictures.dll on Windows) that a program loads on the first picture it reads:
// printer-cli, which a fleet script starts hundreds of times, starts as a Qt Core program for every command
// that reads no picture.
class PictureCodec {
public:
    virtual ~PictureCodec() = default;

    // Reads the picture (BMP, PNG, JPEG, GIF and whatever else Qt's readers take,
    // turned as its EXIF orientation says) and reduces it as ToMonochrome does. False
    // with the reader's words in `error` when the file reads as no picture.
    virtual bool ReadMonochrome(const QString& path, int maxWidth, bool dither, MonoImage& image,
                                QString& error) const = 0;
    // Empty when the file reads whole as a picture, else what the reader said.
    virtual QString Problem(const QString& path) const = 0;
    // The name patterns of the formats the readers take ("*.bmp *.gif *.jpeg ...").
    virtual QString Patterns() const = 0;
};

// A module answers its entry point only for the interface version it was built with,
// so that a stale module beside a newer program is refused instead of misread.
constexpr int PictureCodecVersion = 1;
inline constexpr char PictureModuleEntry[] = "ppu_picture_codec";
using PictureModuleEntryFunction = const PictureCodec* (*)(int version);

// The picture module, loaded on the first call and kept for the life of the program:
// from beside the program (the build folder) or, in an installation, from the
// package's library folder (../lib/x86_64-linux-gnu/portable-printer-utility from bin/
// on amd64). Only those two places are tried. nullptr when it is missing or unusable;
// `why` then names the files tried and what the loader said.
const PictureCodec* Pictures(QString* why = nullptr);

} // namespace ppu
