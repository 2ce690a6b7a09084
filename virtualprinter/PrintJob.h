#pragma once

#include "PrinterFamily.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

namespace vprinter {

// A text run as the print head laid it down. Positions and sizes are in dots
// (8 per mm) from the top left corner of the job.
struct JobText {
    int x = 0;
    int y = 0;
    int charWidth = 12; // one character cell, multipliers included
    int charHeight = 24;
    int rotation = 0; // degrees clockwise: 0, 90, 180, 270
    bool bold = false;
    bool underline = false;
    QString text;
};

// A picture placed on the job; bitmap pixels are dots, scaled by the print mode.
struct JobImage {
    int number = 0; // stored image number, 0 for an image that was not stored
    int x = 0;
    int y = 0;
    int scaleX = 1;
    int scaleY = 1;
    QImage bitmap; // Format_Mono, colour index 1 prints

    int Width() const { return bitmap.width() * scaleX; }
    int Height() const { return bitmap.height() * scaleY; }
};

// A filled bar or an outlined box on a label.
struct JobBox {
    QRect rect;
    int thickness = 0; // 0: filled
};

// One printed piece of paper: a receipt strip, a label, or the configuration page.
struct PrintJob {
    enum class Kind { Receipt, Label, ConfigPage };

    int index = 0; // from 1, in printing order
    Kind kind = Kind::Receipt;
    Language language = Language::Esc;
    int widthDots = 384;
    int heightDots = 0;
    int copies = 1;
    QList<JobText> texts;
    QList<JobImage> images;
    QList<JobBox> boxes;
    bool open = false; // a receipt still being printed
    QString png;       // where its picture was written, when it was

    static QString KindName(Kind kind);
    // Every text of the job in printing order, one per line.
    QStringList Lines() const;
    QJsonObject ToJson() const;
};

} // namespace vprinter
