#pragma once

#include <QImage>
#include <QString>
#include <QTransform>

// The reader gives its texts as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace vprinter::test {

// The barcode or 2D code a reader finds on a printed picture, as "FORMAT:text"; empty
// when it finds none. The picture is put on white paper first: the printer leaves
// the quiet zone blank, but a code printed at the paper's edge has none of its own.
// Only the formats given are looked for. Each picture is read upright and turned a quarter, one symbol at a
// time (the reader's own search for several turned symbols trips over its own checks).
inline QString ReadCode(const QImage& picture, ZXing::BarcodeFormats formats = ZXing::BarcodeFormat::Any)
{
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setMaxNumberOfSymbols(1);
    hints.setReturnCodabarStartEnd(true);
    for (int turn : {0, 90}) {
        const QImage turned = picture.transformed(QTransform().rotate(turn));
        QImage paper(turned.width() + 64, turned.height() + 64, QImage::Format_Grayscale8);
        paper.fill(255);
        const QImage gray = turned.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < gray.height(); ++y)
            std::copy_n(gray.constScanLine(y), gray.width(), paper.scanLine(y + 32) + 32);
        const ZXing::ImageView view(paper.constBits(), paper.width(), paper.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(paper.bytesPerLine()));
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (result.isValid())
            return QString::fromStdString(ZXing::ToString(result.format())) + QLatin1Char(':') +
                   QString::fromStdString(result.text());
    }
    return {};
}

} // namespace vprinter::test
