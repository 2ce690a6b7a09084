#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vprinter {

// Barcodes and 2D codes drawn as the printer draws them: the symbol from the
// symbology's rules (zint), laid out at the module sizes the command asks for.
namespace Barcodes {

enum class Symbology {
    UpcA,
    UpcE,
    Ean13,
    Ean8,
    Code39,
    Itf,
    Codabar,
    Code93,
    Code128,
    Qr,
    Pdf417,
    DataMatrix,
    MaxiCode,
};

QString Name(Symbology symbology);

// An encoded symbol: a one-bit picture of one row per symbol row (a linear barcode
// has one row, to be stretched to its height) with one pixel per dot across, and
// the human-readable text the symbology prints (check digits included).
struct Symbol {
    QImage bitmap;
    QString text;
    QString error; // why the data cannot be encoded; the bitmap is null then
    int rows = 0;
    int modules = 0; // columns of modules

    bool IsValid() const { return !bitmap.isNull(); }
};

// A linear barcode with bars of narrow dots per module; in the two-width
// symbologies (CODE39, ITF, CODABAR) a wide element is wideRatio times a narrow one.
Symbol Linear(Symbology symbology, const QByteArray& data, int narrow, double wideRatio);

// A 2D code with one pixel per module; the caller scales it.
//   QR: level 1 L, 2 M, 3 Q, 4 H.  PDF417: level 0-8 (-1 automatic), columns 0 automatic, 1-30.
//   Data Matrix: square, the smallest size the data fits.
Symbol Matrix(Symbology symbology, const QByteArray& data, int level = 0, int columns = 0);

// A MaxiCode in mode 2-6 at the one size the symbology has (about 26 mm across at
// 8 dots per mm), its hexagons and finder rings drawn at dots per mm. Modes 2 and 3
// (structured carrier message) take the primary message: the postal code (mode 2:
// up to 9 digits, mode 3: up to 6 letters and digits), the 3-digit country code and
// the 3-digit service class, one after the other; data is the secondary message.
Symbol MaxiCode(int mode, const QByteArray& primary, const QByteArray& data, int dotsPerMm = 8);

// ESC/POS CODE128 data with its code-set prefixes ("{A", "{B", "{C", "{1" FNC1...) as
// the characters the barcode carries: in code set C every byte is two digits.
QByteArray Code128Data(const QByteArray& escPosData);

} // namespace Barcodes
} // namespace vprinter
