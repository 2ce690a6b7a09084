#pragma once

#include "PrinterFamily.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

namespace vprinter {

// Every element of a job carries its place in the printing order: a reversed field
// (printed white on black where something black lies below) depends on what was
// printed before it.

// A text run as the print head laid it down. Positions and sizes are in dots
// (8 per mm) from the top left corner of the job. The text is turned clockwise by
// its rotation about (x, y), the top left corner of its first character cell.
struct JobText {
    int x = 0;
    int y = 0;
    int charWidth = 12; // one character cell, multipliers included
    int charHeight = 24;
    int rotation = 0; // degrees clockwise: 0, 90, 180, 270
    bool bold = false;
    bool underline = false;
    bool italic = false;  // slanted to the right (ESC 4)
    bool reverse = false; // white characters in black cells
    bool invert = false;  // each dot flips what lies below it
    int spacing = 0;      // extra dots after each character
    int length = 0;       // a proportional text's length in dots; 0: fixed character cells
    QString text;
    int order = 0;

    // The cells the text covers on the paper, rotation included.
    QRect Bounds() const;
    // Character cells one UTF-16 unit takes: two for a wide (East Asian) character, the
    // first half of a surrogate pair included; none for the second half.
    static int Columns(QChar c);
};

// A picture placed on the job; bitmap pixels are dots, scaled by the print mode and
// turned clockwise by the rotation about the picture's top left corner, so that the
// turned picture's top left corner lies at (x, y).
struct JobImage {
    int number = 0; // stored image number, 0 for an image that was not stored
    int x = 0;
    int y = 0;
    int scaleX = 1;
    int scaleY = 1;
    int rotation = 0;
    bool invert = false;
    QImage bitmap;     // Format_Mono, colour index 1 prints
    QSize sourceSize;  // the bitmap's size once the bitmap itself was let go
    QString data;      // what a barcode encodes, empty for pictures
    QString symbology; // the barcode kind ("CODE128", "QR"...), empty for pictures
    int order = 0;

    int Width() const; // on the paper, scale and rotation included
    int Height() const;
};

// A filled bar or an outlined box on a label, or the ellipse or diagonal line drawn
// within such a box.
struct JobBox {
    enum class Shape { Box, Ellipse, RisingLine, FallingLine };
    QRect rect;
    int thickness = 0; // 0: filled; a line's width across
    bool invert = false;
    int order = 0;
    Shape shape = Shape::Box;
};

// One printed piece of paper: a receipt strip, a label, or the configuration page.
struct PrintJob {
    enum class Kind { Receipt, Label, ConfigPage };
    // Elements beyond this many are drawn into the job's base picture, so that a
    // label of a million commands costs its picture, not a million records.
    static constexpr int MaxElements = 4096;
    // Likewise when its pictures hold more than this many bytes of bitmaps.
    static constexpr qint64 MaxBitmapBytes = 8 * 1024 * 1024;

    int index = 0; // from 1, in printing order
    Kind kind = Kind::Receipt;
    Language language = Language::Esc;
    int widthDots = 384;
    int heightDots = 0;
    int copies = 1;
    QList<JobText> texts;
    QList<JobImage> images;
    QList<JobBox> boxes;
    QImage base; // what was drawn before the elements (Format_Mono), or null
    int flattenedElements = 0;
    qint64 bitmapBytes = 0; // of the images' bitmaps
    int nextOrder = 0;
    bool open = false;      // a receipt still being printed
    bool continued = false; // a receipt piece after a cut at the paper length
    QString png;            // where its picture was written, when it was

    void Add(JobText text);
    void Add(JobImage image);
    void Add(JobBox box);
    int ElementCount() const { return static_cast<int>(texts.size() + images.size() + boxes.size()); }
    bool IsBlank() const { return ElementCount() == 0 && base.isNull(); }
    // Drops the bitmaps (the picture was drawn already); sizes and places stay.
    void ReleaseBitmaps();

    static QString KindName(Kind kind);
    // Every text of the job in printing order, one per line.
    QStringList Lines() const;
    // With detail false, without the texts, images and boxes.
    QJsonObject ToJson(bool detail = true) const;

private:
    void flattenWhenFull();
    // A finished job does not change (but for its picture's file): its dump is made
    // once, not again with every state dump.
    mutable QJsonObject detailJson_;
};

// Numbers from commands, held to what a printer can use: every coordinate and size
// of a job stays far from the limits of int arithmetic.
namespace Dots {
constexpr int MaxCoordinate = 100000; // 12.5 m
constexpr int MaxCell = 4000;         // the largest character cell, in dots each way
int Coordinate(qint64 value);
int Size(qint64 value); // 0 .. MaxCoordinate
int Cell(double value); // 1 .. MaxCell, for character cells and multipliers
} // namespace Dots

} // namespace vprinter
