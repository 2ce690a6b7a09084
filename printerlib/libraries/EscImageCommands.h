#pragma once

#include "MonoImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ppu::EscImageCommands {

// Stored (non-volatile) pictures: FS q takes up to 255 pictures, each 1 to 1023
// units of 8 dots wide and high. The printers keep them in flash; one definition
// carries at most this much picture data so that it fits the smallest store of
// the family and a definition never runs past it.
constexpr int MaxStoredImages = 255;
constexpr int MaxImageUnits = 1023;
constexpr int NvImageDataLimit = 256 * 1024;

// Print width in dots of a library model: 384 for the 58 mm heads, 576 for the
// 80 mm and wider ones; an unknown model gets 384, which no head overflows.
int PrintWidthDots(const QString& libraryModel);

// ESC a n: justification of what is printed next (0 left, 1 centre, 2 right).
bool SelectJustification(int alignment, QByteArray& command);

// FS p n m: prints stored picture n (1..255) in mode m (0..3).
bool PrintNvImage(int imageNumber, int mode, QByteArray& command);

// FS q n [xL xH yL yH d1...dk]...: defines the pictures, numbered from 1 in order.
// Each picture is padded with white to whole units of 8 dots and sent column by
// column, 8 dots a byte from the top, the top dot in the high bit.
// 0, or PictureTooLarge / NoPictures / BadArgument with a description.
int EncodeNvImages(const std::vector<MonoImage>& images, QByteArray& command, QString& error);

// Reads the picture files (BMP, PNG, JPEG, GIF) through the picture module, reduces
// each to the print width in black and white and encodes them all as one FS q command.
// On any failure nothing is produced: PictureUnreadable (also without the picture
// module) or the codes of EncodeNvImages.
int DefineNvImages(const QStringList& paths, int printWidthDots, bool dither, QByteArray& command,
                   QString& error);

} // namespace ppu::EscImageCommands
