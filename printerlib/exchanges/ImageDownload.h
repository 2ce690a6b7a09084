#pragma once

#include "PrinterLink.h"

#include <QString>
#include <QStringList>

namespace ppu {

// The pace of the progress shown while an ESC printer stores its NV images: the
// library hands all pictures over in one call, and the printer then needs about three
// seconds per image. The display starts at 0 on the first tick after the call and
// counts one image every third tick; the download is done on the tick that shows the
// last image (4 ticks for one image, 10 for three).
class ImageProgressPacer {
public:
    static constexpr int TickMs = 1000;
    static constexpr int TicksPerImage = 3;

    explicit ImageProgressPacer(int imageTotal = 0) : ImageTotal(imageTotal) {}

    // The images were handed over: the pacing starts again from the count shown so far.
    void DefineReturned()
    {
        ProgressTicks = ImagesDone * TicksPerImage - 1;
        ImagesDone -= 1;
    }

    struct Tick {
        bool advanced = false; // ImagesDone grew: show it
        bool finished = false; // every image is shown as done
    };
    Tick OnTick()
    {
        Tick tick;
        ProgressTicks += 1;
        if (ProgressTicks % TicksPerImage == 0) {
            ImagesDone += 1;
            tick.advanced = true;
        }
        tick.finished = ImagesDone == ImageTotal;
        return tick;
    }

    int ImageTotal = 0;
    int ImagesDone = 0;
    int ProgressTicks = 0;
};

// The progress text: "{1}" the images done, then "{2}" the images in all.
QString ImagesInfoText(const QString& textTemplate, int imagesDone, int imageTotal);

// Why a file cannot be stored as an image: empty when the picture reader the library
// uses reads it as a picture, else what the reader said ("Unsupported image format"),
// or why the picture module cannot be loaded. The windows and the command-line tool
// refuse such a file before anything is sent.
QString PictureProblem(const QString& path);
// The name patterns of the picture formats the reader takes ("*.bmp *.gif *.jpeg ..."),
// for a file chooser's filter (the common ones when the picture module is missing).
QString PicturePatterns();

// Stores the pictures as NV images numbered from 1 in list order (mode 1).
int DefineNVImages(PrinterLink& link, const QStringList& paths);

// Prints the stored images 1 to imageTotal with the alignment (0 left, 1 centre,
// 2 right), each after its caption line: the template with "{1}" replaced by
// captionNumber, in the ANSI code page, and a line feed. No result is tested: a picture
// that does not print shows on paper.
void PrintStoredImages(PrinterLink& link, int alignment, int imageTotal, int captionNumber,
                       const QString& captionTemplate);

} // namespace ppu
