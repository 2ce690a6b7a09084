#include "ImageDownload.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "PictureCodec.h"

namespace ppu {

QString PictureProblem(const QString& path)
{
    QString why;
    const PictureCodec* pictures = Pictures(&why);
    return pictures != nullptr ? pictures->Problem(path) : why;
}

QString PicturePatterns()
{
    // Without the picture module no format can be read; the chooser then offers the
    // usual ones, and the file chosen is refused with the reason.
    const PictureCodec* pictures = Pictures();
    return pictures != nullptr ? pictures->Patterns() : QStringLiteral("*.bmp *.gif *.jpeg *.jpg *.png");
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
    link.SetAlign(alignment);
    const QString caption =
        ReplaceFirst(captionTemplate, QStringLiteral("{1}"), QString::number(captionNumber));
    for (int image = 1; image <= imageTotal; ++image) {
        link.WriteData(LibraryKind::Esc, AnsiCodePage::Encode(caption) + '\n');
        link.PrintNVImage(image);
    }
}

} // namespace ppu
