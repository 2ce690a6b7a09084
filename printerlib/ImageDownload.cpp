/*
 * Checks and lists the picture formats Qt can read, fills in the progress text, and sends
 * stored-image commands through the printer link.
 */
#include "ImageDownload.h"

#include "AnsiCodePage.h"
#include "ByteText.h"

#include <QImageReader>

namespace ppu {

QString PictureProblem(const QString& path)
{
    // Read whole, as the library reads it: a picture whose header is fine but whose data
    // is cut short is no picture either.
    QImageReader reader(path);
    // Applies the orientation recorded in the picture, such as a photo's rotation, while reading.
    reader.setAutoTransform(true);
    if (!reader.read().isNull())
        return {};
    return reader.errorString();
}

QString PicturePatterns()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    // Formats that differ only in case have become equal by now. With "bmp" and "png" supported,
    // the result is "*.bmp *.png", ready for a file dialog's filter.
    patterns.removeDuplicates();
    patterns.sort();
    return patterns.join(QLatin1Char(' '));
}

QString ImagesInfoText(const QString& textTemplate, int imagesDone, int imageTotal)
{
    const QString first = ReplaceFirst(textTemplate, QStringLiteral("{1}"), QString::number(imagesDone));
    return ReplaceFirst(first, QStringLiteral("{2}"), QString::number(imageTotal));
}

int DefineNVImages(PrinterLink& link, const QStringList& paths)
{
    return link.DefineNVImage(paths);
}

void PrintStoredImages(PrinterLink& link, int alignment, int imageTotal, int captionNumber,
                       const QString& captionTemplate)
{
    // Set once, ahead of the loop; with an imageTotal of 0 this is all that is sent.
    link.SetAlign(alignment);
    const QString caption =
        ReplaceFirst(captionTemplate, QStringLiteral("{1}"), QString::number(captionNumber));
    // Stored images are numbered from 1. Each is preceded by the same caption, encoded for the
    // printer and ended by a line feed.
    for (int image = 1; image <= imageTotal; ++image) {
        link.WriteData(LibraryKind::Esc, AnsiCodePage::Encode(caption) + '\n');
        link.PrintNVImage(image);
    }
}

} // namespace ppu
