/*
 * Turns barcode data into one-bit pictures with zint doing the encoding. Linear and Matrix share
 * encode and then read zint's module grid themselves, Linear widening it to dots and Matrix
 * keeping one pixel per module; MaxiCode takes the picture zint draws. On failure they return a
 * Symbol with its error set and a null bitmap, so callers test IsValid before using it.
 * Code128Data stands apart: it works out the plain characters of prefixed data, and Linear does
 * not call it.
 */
#include "Barcodes.h"

#include "Bitmaps.h"

#include <QList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <zint.h>

namespace vprinter::Barcodes {
namespace {

// Lets the smart pointer free the zint symbol on every way out, early returns included. Its text,
// error message and drawing go with it, so they have to be copied into the result first.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int zintSymbology(Symbology symbology)
{
    switch (symbology) {
    case Symbology::UpcA:
        return BARCODE_UPCA;
    case Symbology::UpcE:
        return BARCODE_UPCE;
    // zint has one symbology for both and tells them apart by the number of digits.
    case Symbology::Ean13:
    case Symbology::Ean8:
        return BARCODE_EANX;
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::Itf:
        return BARCODE_C25INTER;
    case Symbology::Codabar:
        return BARCODE_CODABAR;
    case Symbology::Code93:
        return BARCODE_CODE93;
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Qr:
        return BARCODE_QRCODE;
    case Symbology::Pdf417:
        return BARCODE_PDF417;
    case Symbology::DataMatrix:
        return BARCODE_DATAMATRIX;
    case Symbology::MaxiCode:
        return BARCODE_MAXICODE;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new enumerator is not handled.
    return BARCODE_CODE128;
}

// zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1. There is no
// range check, so row and column must lie within the symbol's rows and width.
bool module(const zint_symbol& symbol, int row, int column)
{
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// EAN and UPC data as the printers take it: without the check digit (it is worked
// out) or with it (it must be right).
QByteArray withoutCheckDigit(Symbology symbology, const QByteArray& data)
{
    const int digits = symbology == Symbology::Ean13  ? 12
                       : symbology == Symbology::Ean8 ? 7
                       : symbology == Symbology::UpcA ? 11
                                                      : 7; // UPC-E: number system 0 and six digits
    if (data.size() == digits + 1 && symbology != Symbology::UpcE)
        return data.left(digits);
    if (symbology == Symbology::UpcE && data.size() == 8)
        return data.left(7);
    // Other lengths go back unchanged for Linear to refuse: ten digits for EAN-13 stay ten and
    // fail its test for 12.
    return data;
}

// Returns the encoded symbol, or null with the reason in error, which must not be a null pointer.
// What the two options mean depends on the symbology.
ZintSymbol encode(Symbology symbology, const QByteArray& data, int option1, int option2, QString* error)
{
    ZintSymbol symbol(ZBarcode_Create());
    if (!symbol) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    symbol->symbology = zintSymbology(symbology);
    // The bytes are encoded as they come, without being read as UTF-8 and converted.
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = option1;
    symbol->option_2 = option2;
    symbol->show_hrt = 1;
    // The length is passed so that NUL bytes count as data. It must not be 0, which makes zint
    // look for a terminating NUL instead; the callers refuse empty data beforehand.
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<int>(data.size()));
    // Lower non-zero results are warnings, and the symbol is still usable then.
    if (result >= ZINT_ERROR) {
        *error = QString::fromLatin1(symbol->errtxt);
        return nullptr;
    }
    return symbol;
}

} // namespace

// The names are looked up by enum value, so their order must follow Symbology exactly; a new
// enumerator needs its name at the same position.
QString Name(Symbology symbology)
{
    static const char* const names[] = {"UPC-A",  "UPC-E",      "EAN13",   "EAN8",    "CODE39",
                                        "ITF",    "CODABAR",    "CODE93",  "CODE128", "QRCODE",
                                        "PDF417", "DATAMATRIX", "MAXICODE"};
    return QString::fromLatin1(names[static_cast<int>(symbology)]);
}

Symbol Linear(Symbology symbology, const QByteArray& source, int narrow, double wideRatio)
{
    Symbol result;
    // Out-of-range settings are pulled to the nearest limit and not refused: a module width of 0
    // draws as 1 dot.
    narrow = std::clamp(narrow, 1, 32);
    wideRatio = std::clamp(wideRatio, 2.0, 3.0);
    QByteArray data = source;
    const bool ean = symbology == Symbology::Ean13 || symbology == Symbology::Ean8 ||
                     symbology == Symbology::UpcA || symbology == Symbology::UpcE;
    if (ean) {
        data = withoutCheckDigit(symbology, source);
        // Checked before encoding, because with another number of digits zint could choose a
        // different symbol of the EAN family.
        const int digits = symbology == Symbology::Ean13 ? 12 : (symbology == Symbology::UpcA ? 11 : 7);
        if (data.size() != digits ||
            !std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            result.error = QStringLiteral("%1 takes %2 digits").arg(Name(symbology)).arg(digits);
            return result;
        }
    }
    if (data.isEmpty() || data.size() > 255) {
        result.error = QStringLiteral("no data, or more than 255 bytes");
        return result;
    }
    ZintSymbol symbol = encode(symbology, data, 0, 0, &result.error);
    if (!symbol)
        return result;
    // One digit more than was encoded means the sender supplied the check digit. It is compared
    // with the one zint worked out: for 4006381333932 zint's text ends in 1, so the data is
    // refused.
    if (ean && source.size() == data.size() + 1 &&
        QByteArray(reinterpret_cast<const char*>(symbol->text)).right(1) != source.right(1)) {
        result.error = QStringLiteral("wrong check digit");
        return result;
    }
    // Element widths: module runs of the symbol, or narrow and wide elements.
    const bool twoWidths =
        symbology == Symbology::Code39 || symbology == Symbology::Itf || symbology == Symbology::Codabar;
    // Rounded to the nearest dot: 3 dots at a ratio of 2.5 make 7.5, drawn as 8.
    const int wide = std::max(narrow + 1, static_cast<int>(narrow * wideRatio + 0.5));
    QList<std::pair<bool, int>> elements;
    // Each pass takes one whole run of equal modules and moves on by its length, so bars and
    // spaces alternate in the list.
    for (int column = 0; column < symbol->width;) {
        const bool dark = module(*symbol, 0, column);
        int run = 1;
        while (column + run < symbol->width && module(*symbol, 0, column + run) == dark)
            ++run;
        // With two widths only narrow or wide matters, so zint's own ratio is replaced by the one
        // asked for: at 2 dots and ratio 3 a run of 2 or 3 modules becomes 6 dots. Elsewhere the
        // run length is kept, and 3 modules at 2 dots are 6.
        elements.append({dark, twoWidths ? (run == 1 ? narrow : wide) : run * narrow});
        column += run;
    }
    int width = 0;
    for (const auto& element : elements)
        width += element.second;
    result.bitmap = Bitmaps::Blank(width, 1);
    if (result.bitmap.isNull()) {
        result.error = QStringLiteral("too wide");
        return result;
    }
    int x = 0;
    uchar* line = result.bitmap.scanLine(0);
    // x carries on from element to element. In the picture the highest bit is the leftmost dot, so
    // x = 10 sets 20 hex in byte 1; light elements only advance x.
    for (const auto& [dark, dots] : elements) {
        for (int i = 0; i < dots; ++i, ++x) {
            if (dark)
                line[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
    }
    result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (symbology == Symbology::Itf && result.text.isEmpty())
        result.text = QString::fromLatin1(data);
    result.rows = 1;
    // Counted before widening, so this is not the bitmap's width in dots.
    result.modules = symbol->width;
    return result;
}

Symbol Matrix(Symbology symbology, const QByteArray& data, int level, int columns)
{
    Symbol result;
    // Only a first limit: shorter data that the chosen symbology cannot hold is refused by encode.
    if (data.isEmpty() || data.size() > 7089) {
        result.error = QStringLiteral("no data, or more than a symbol holds");
        return result;
    }
    int option1 = 0;
    int option2 = 0;
    if (symbology == Symbology::Qr) {
        // The default level 0 becomes 1, the lowest correction.
        option1 = std::clamp(level, 1, 4);
    } else if (symbology == Symbology::Pdf417) {
        // A level outside 0 to 8 falls back to automatic instead of the nearest limit, unlike the
        // column count.
        option1 = (level >= 0 && level <= 8) ? level : -1;
        option2 = std::clamp(columns, 0, 30);
    }
    ZintSymbol symbol = encode(symbology, data, option1, option2, &result.error);
    if (!symbol)
        return result;
    result.bitmap = Bitmaps::Blank(symbol->width, symbol->rows);
    if (result.bitmap.isNull()) {
        result.error = QStringLiteral("too large");
        return result;
    }
    for (int row = 0; row < symbol->rows; ++row) {
        uchar* line = result.bitmap.scanLine(row);
        // Copied module by module because zint and the picture number the bits of a byte in
        // opposite directions.
        for (int column = 0; column < symbol->width; ++column) {
            if (module(*symbol, row, column))
                line[column >> 3] |= static_cast<uchar>(0x80 >> (column & 7));
        }
    }
    result.rows = symbol->rows;
    result.modules = symbol->width;
    return result;
}

Symbol MaxiCode(int mode, const QByteArray& primary, const QByteArray& data, int dotsPerMm)
{
    Symbol result;
    if (mode < 2 || mode > 6) {
        result.error = QStringLiteral("MaxiCode has modes 2 to 6");
        return result;
    }
    // A symbol holds at most 138 characters (mode 4); zint rejects what does not fit.
    if (data.isEmpty() && primary.isEmpty()) {
        result.error = QStringLiteral("no data");
        return result;
    }
    // A length equal to the array is already too long, since the terminating NUL needs a place;
    // this keeps the copy below in bounds.
    if (primary.size() >= static_cast<qsizetype>(sizeof(zint_symbol::primary))) {
        result.error = QStringLiteral("primary message too long");
        return result;
    }
    ZintSymbol symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    symbol->symbology = BARCODE_MAXICODE;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = mode;
    std::memcpy(symbol->primary, primary.constData(), static_cast<size_t>(primary.size()));
    symbol->primary[primary.size()] = '\0';
    // The drawing grows in steps of the scale; 0.7 gives 209 x 199 dots, the symbol's
    // nominal 28 x 27 mm within a few percent at 8 dots per mm.
    symbol->scale = 0.7f * static_cast<float>(std::clamp(dotsPerMm, 6, 24)) / 8.0f;
    // Hexagons and rings do not fit a grid of square modules, so zint also draws the symbol here;
    // the last argument is the rotation.
    const int status =
        ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<int>(data.size()), 0);
    if (status >= ZINT_ERROR || !symbol->bitmap) {
        result.error = QString::fromLatin1(symbol->errtxt);
        return result;
    }
    result.bitmap = Bitmaps::Blank(symbol->bitmap_width, symbol->bitmap_height);
    if (result.bitmap.isNull()) {
        result.error = QStringLiteral("too large");
        return result;
    }
    // zint draws in RGB, black on white.
    const unsigned char* pixel = symbol->bitmap;
    for (int y = 0; y < symbol->bitmap_height; ++y) {
        uchar* line = result.bitmap.scanLine(y);
        // pixel runs on from line to line, three bytes per dot, as zint's rows have no padding.
        // One colour channel is enough to tell black from white.
        for (int x = 0; x < symbol->bitmap_width; ++x, pixel += 3) {
            if (pixel[0] < 128)
                line[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
    }
    result.rows = symbol->rows;
    result.modules = symbol->width;
    return result;
}

// For example, {BNo.{C followed by the bytes 0c 22 38 gives No.123456. Data without a prefix is
// read as set B.
QByteArray Code128Data(const QByteArray& escPosData)
{
    QByteArray out;
    char set = 'B';
    for (qsizetype i = 0; i < escPosData.size(); ++i) {
        const char c = escPosData[i];
        // A brace in the last place has no selector after it, so it is treated as an ordinary byte
        // of the current set.
        if (c == '{' && i + 1 < escPosData.size()) {
            const char selector = escPosData[++i];
            if (selector == 'A' || selector == 'B' || selector == 'C')
                set = selector;
            else if (selector == '{')
                out.append('{');
            // FNC1-4 and SHIFT carry no data characters of their own.
            continue;
        }
        if (set == 'C') {
            // Made unsigned first, or bytes from 80 hex up could turn negative and pass the test
            // for 99. Value 5 gives 05; values above 99 add nothing.
            const int value = static_cast<unsigned char>(c);
            if (value <= 99)
                out.append(QByteArray::number(value).rightJustified(2, '0'));
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace vprinter::Barcodes
