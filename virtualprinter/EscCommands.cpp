#include "EscCommands.h"

#include "Barcodes.h"
#include "Bitmaps.h"
#include "PrinterStatus.h"
#include "ReceiptComposer.h"
#include "VirtualPrinter.h"

namespace vprinter::EscCommands {
namespace {

constexpr char HT = 0x09;
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char DLE = 0x10;
constexpr char DC2 = 0x12;
constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;

// The widest paper the family prints on, in bytes of 8 dots: picture data beyond it
// falls off the paper's edge.
constexpr int MaxRowBytes = 256;
// Rows of a raster picture drawn as one piece of the receipt.
constexpr int RasterPartRows = 256;
// A graphics command (GS ( L, GS 8 L) longer than this is taken as it arrives and dropped.
constexpr qint64 MaxGraphicsCommand = 1024 * 1024;

unsigned char at(QByteArrayView in, qsizetype i)
{
    return static_cast<unsigned char>(in[i]);
}

int le16(QByteArrayView in, qsizetype i)
{
    return at(in, i) | (at(in, i + 1) << 8);
}

int keepRaw(QByteArrayView in, int count, SessionContext& context)
{
    context.Printer().KeepRaw(in.first(count));
    return count;
}

// Commands of a fixed length whose effect is not seen on paper.
int fixed(QByteArrayView in, int length)
{
    return in.size() < length ? NeedMore : length;
}

// The family's printers store pictures of 1 to 1023 units of 8 dots each way; a
// logo reduced to the print width may well be taller than it is wide.
constexpr int MaxImageUnits = 1023;

qint64 imageBytes(const QList<QImage>& images)
{
    qint64 bytes = 0;
    for (const QImage& image : images)
        bytes += static_cast<qint64>((image.width() + 7) / 8) * image.height();
    return bytes;
}

// FS q n [xL xH yL yH d1...dk]1 ... [...]n: the pictures arrive one after the other
// and are taken as they come. A set that does not fit the NV memory is refused whole.
class NvDefinition final : public Continuation {
public:
    explicit NvDefinition(int count) : left_(count) {}

    int Step(QByteArrayView in, SessionContext& context) override
    {
        if (remaining_ == 0) { // a picture header
            if (in.size() < 4)
                return NeedMore;
            widthUnits_ = le16(in, 0);
            heightUnits_ = le16(in, 2);
            if (widthUnits_ < 1 || widthUnits_ > MaxImageUnits || heightUnits_ < 1 ||
                heightUnits_ > MaxImageUnits) {
                // Not a picture after all: what follows is taken for commands.
                left_ = 0;
                context.Printer().KeepRaw(in.first(4));
                return 4;
            }
            remaining_ = static_cast<qint64>(widthUnits_) * heightUnits_ * 8;
            total_ += remaining_;
            // The new set replaces the old pictures and shares the memory with NV graphics.
            const PrinterState& state = context.Printer().State();
            const qint64 graphics = state.ImageBytes() - imageBytes(state.images);
            fits_ = fits_ && total_ + graphics <= PrinterState::ImageMemory;
            data_.clear();
            return 4;
        }
        const qsizetype take = static_cast<qsizetype>(std::min<qint64>(remaining_, in.size()));
        if (fits_)
            data_.append(in.first(take));
        remaining_ -= take;
        if (remaining_ == 0) {
            if (fits_)
                images_ << Bitmaps::FromColumns(data_, widthUnits_ * 8, heightUnits_);
            data_.clear();
            if (--left_ == 0 && fits_)
                context.Printer().DefineImages(images_);
        }
        return static_cast<int>(take);
    }
    bool Done() const override { return left_ <= 0; }

private:
    int left_;
    qint64 remaining_ = 0;
    qint64 total_ = 0;
    bool fits_ = true;
    int widthUnits_ = 0;
    int heightUnits_ = 0;
    QByteArray data_;
    QList<QImage> images_;
};

int defineNvImages(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 3)
        return NeedMore;
    const int count = at(in, 2);
    if (count == 0)
        return 3;
    // The first header is checked before anything is taken, so that a command that
    // is no picture definition stays as it came.
    if (in.size() < 7)
        return NeedMore;
    const int widthUnits = le16(in, 3);
    const int heightUnits = le16(in, 5);
    if (widthUnits < 1 || widthUnits > MaxImageUnits || heightUnits < 1 || heightUnits > MaxImageUnits)
        return keepRaw(in, 3, context);
    context.Continue(std::make_unique<NvDefinition>(count));
    return 3;
}

// GS v 0 m xL xH yL yH d1...dk: rows are drawn a few hundred at a time as they arrive.
int rasterImage(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 8)
        return NeedMore;
    const int widthBytes = le16(in, 4);
    const int height = le16(in, 6);
    if (widthBytes < 1 || height < 1)
        return keepRaw(in, 8, context);
    ReceiptComposer& receipt = context.Receipt();
    receipt.FlushLine();
    const int mode = at(in, 3) & 0x03;
    const int scaleX = (mode & 1) ? 2 : 1;
    const int scaleY = (mode & 2) ? 2 : 1;
    // Rows are cut at the paper's edge.
    const int paperBytes = (context.Printer().Family().printWidthDots + 7) / 8;
    auto rows = std::make_shared<Bitmaps::RowCollector>(widthBytes, height, std::min(widthBytes, paperBytes),
                                                        height, RasterPartRows,
                                                        [&receipt, scaleX, scaleY](const QImage& part, int) {
                                                            JobImage image;
                                                            image.bitmap = part;
                                                            image.scaleX = scaleX;
                                                            image.scaleY = scaleY;
                                                            receipt.PrintBlock(image);
                                                        });
    context.ReceiveData(
        static_cast<qint64>(widthBytes) * height, [rows](QByteArrayView piece) { rows->Take(piece); },
        [rows] { rows->Finish(); });
    return 8;
}

// ESC * m nL nH d1...dk: a bit image in the line buffer; 8 or 24 dots high.
int bitImage(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 5)
        return NeedMore;
    const int mode = at(in, 2);
    const int columns = le16(in, 3);
    const bool tall = (mode == 32 || mode == 33);
    if (mode != 0 && mode != 1 && !tall)
        return keepRaw(in, 3, context);
    const int bytesPerColumn = tall ? 3 : 1;
    const qsizetype size = static_cast<qsizetype>(columns) * bytesPerColumn;
    if (in.size() < 5 + size)
        return NeedMore;
    if (columns > 0) {
        JobImage image;
        image.bitmap = Bitmaps::FromColumns(in.sliced(5, size), columns, bytesPerColumn);
        // Single density prints each column two dots wide.
        image.scaleX = (mode == 0 || mode == 32) ? 2 : 1;
        context.Receipt().PlaceInLine(image);
    }
    return static_cast<int>(5 + size);
}

// ESC & y c1 c2 [x d1...d(y*x)]...: user-defined characters; taken, not drawn.
int defineCharacters(QByteArrayView in)
{
    if (in.size() < 5)
        return NeedMore;
    const int y = at(in, 2);
    const int first = at(in, 3);
    const int last = at(in, 4);
    qsizetype pos = 5;
    for (int c = first; c <= last && c - first < 256; ++c) {
        if (in.size() < pos + 1)
            return NeedMore;
        pos += 1 + static_cast<qsizetype>(y) * at(in, pos);
    }
    return in.size() < pos ? NeedMore : static_cast<int>(pos);
}

int dc2(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    switch (at(in, 1)) {
    case 0x62: // read the parameter block
        context.Answer(printer.BlockAnswer());
        return 2;
    case 0x63: // the parameter block follows
        context.ExpectBlock();
        return 2;
    case 0x46: // font download
        context.Answer("OK");
        context.StartFontTransfer();
        return 2;
    case 0x54: // self-test page
        context.Receipt().Cut();
        printer.PrintConfigPage();
        return 2;
    default:
        return keepRaw(in, 1, context);
    }
}

int dle(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    switch (at(in, 1)) {
    case 0x04: { // DLE EOT n: real-time status
        if (in.size() < 3)
            return NeedMore;
        ++context.Printer().State().counters.statusQueries;
        const QByteArray status = PrinterStatus::RealTime(context.Printer().Faults(), at(in, 2));
        if (!status.isEmpty())
            context.Answer(status);
        return 3;
    }
    case 0x05: // DLE ENQ n: real-time request
        return fixed(in, 3);
    case 0x14: // DLE DC4 fn m t: pulse (fn 1: the drawer kick), power-off, buffer clear
        if (in.size() < 5)
            return NeedMore;
        if (at(in, 2) == 1)
            ++context.Printer().State().counters.drawerKicks;
        return 5;
    default:
        return keepRaw(in, 1, context);
    }
}

// Prints a 2D code at the given dots per module across and down, as GS ( k and ESC Z do.
void printMatrix(ReceiptComposer& receipt, Barcodes::Symbology symbology, const QByteArray& data, int level,
                 int columns, int scaleX, int scaleY)
{
    const Barcodes::Symbol symbol = Barcodes::Matrix(symbology, data, level, columns);
    // Data the code cannot carry prints nothing, as on the printer.
    if (!symbol.IsValid())
        return;
    JobImage image;
    image.bitmap = symbol.bitmap;
    image.scaleX = scaleX;
    image.scaleY = scaleY;
    image.symbology = Barcodes::Name(symbology);
    image.data = QString::fromLatin1(data);
    receipt.PrintBlock(image);
}

// ESC Z m n k dL dH d1...dn: the 2D code GS Z chose, in one command. QR: m the
// version (the printer takes the smallest that holds the data), n the error
// correction ('L' 'M' 'Q' 'H', or 0-3), k dots per module. PDF417: m columns (0
// automatic), n the error correction level 0-8, k the row height in module widths.
// Data Matrix: m and n the size (the printer takes the smallest), k dots per module.
int twoDCode(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 7)
        return NeedMore;
    const int length = 7 + le16(in, 5);
    if (in.size() < length)
        return NeedMore;
    const int m = at(in, 2);
    const int n = at(in, 3);
    const int k = at(in, 4);
    const QByteArray data = in.sliced(7, length - 7).toByteArray();
    ReceiptComposer& receipt = context.Receipt();
    const SymbolSettings& s = receipt.symbols;
    using S = Barcodes::Symbology;
    switch (s.twoDType) {
    case 2: {
        const QByteArrayView levels("LMQH");
        const int level = n <= 3 ? n + 1 : static_cast<int>(levels.indexOf(static_cast<char>(n))) + 1;
        const int module = k >= 1 && k <= 16 ? k : s.qrModule;
        printMatrix(receipt, S::Qr, data, level > 0 ? level : s.qrLevel, 0, module, module);
        break;
    }
    case 1: {
        const int module = k >= 1 && k <= 16 ? k : s.qrModule;
        printMatrix(receipt, S::DataMatrix, data, 0, 0, module, module);
        break;
    }
    default: {
        const int rowHeight = k >= 2 && k <= 8 ? k : s.pdfRowHeight;
        printMatrix(receipt, S::Pdf417, data, n <= 8 ? n : s.pdfLevel, m <= 30 ? m : 0, s.pdfModule,
                    s.pdfModule * rowHeight);
        break;
    }
    }
    return length;
}

int esc(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    ReceiptComposer& receipt = context.Receipt();
    const unsigned char command = at(in, 1);
    switch (command) {
    case '@':
        receipt.Reset();
        printer.State().codePage = printer.PowerOnCodePage();
        printer.SetDoubleByteMode(true);
        return 2;
    case '2':
        receipt.SetLineSpacing(ReceiptComposer::DefaultLineSpacing);
        return 2;
    case '$':
    case '\\': {
        if (in.size() < 4)
            return NeedMore;
        const int n = le16(in, 2);
        if (command == '$')
            receipt.SetAbsolutePosition(n);
        else
            receipt.MoveRelative(static_cast<qint16>(n));
        return 4;
    }
    case '*':
        return bitImage(in, context);
    case '&':
        return defineCharacters(in);
    case 'D': { // tab stops, up to 32, ending with NUL
        QList<int> stops;
        for (qsizetype i = 2; i < in.size(); ++i) {
            const int n = at(in, i);
            if (n == 0 || i == 2 + 32) {
                receipt.SetTabStops(stops);
                return static_cast<int>(i + (n == 0 ? 1 : 0));
            }
            if (stops.isEmpty() || n > stops.last())
                stops << n;
        }
        return NeedMore;
    }
    case 'c': // ESC c 3 n / ESC c 4 n / ESC c 5 n: paper sensors and panel keys
        return fixed(in, 4);
    case 'p': // ESC p m t1 t2: drawer kick
        if (in.size() < 5)
            return NeedMore;
        ++context.Printer().State().counters.drawerKicks;
        return 5;
    case 'i':
    case 'm': // partial cut (older form)
        receipt.Cut();
        return 2;
    case 'L':
    case 'S':
    case '<':
        return 2;
    case 'W': // page mode print area
        return fixed(in, 10);
    case 'v': // paper sensor status (older form)
        context.Answer(PrinterStatus::Transmitted(printer.Faults(), 1));
        return 2;
    case 'Z':
        return twoDCode(in, context);
    case '4': // italic on
    case '5': // italic off
        receipt.SetItalic(command == '4');
        return 2;
    default:
        break;
    }
    // Commands with one parameter byte.
    if (!QByteArrayView("t!aEGM-d3JRV{ =%?TKeruU").contains(static_cast<char>(command)))
        return keepRaw(in, 2, context);
    if (in.size() < 3)
        return NeedMore;
    const int n = at(in, 2);
    switch (command) {
    case 't':
        receipt.EndRun(); // the text so far keeps the table it was sent in
        printer.SelectCodePage(n);
        break;
    case '!':
        receipt.SetPrintMode(n);
        break;
    case 'a':
        receipt.SetAlignment(n >= '0' ? n - '0' : n);
        break;
    case 'E':
    case 'G':
        receipt.SetBold(n & 1);
        break;
    case 'M':
        receipt.SetFontB(n & 1);
        break;
    case '-':
        receipt.SetUnderline(n & 3);
        break;
    case 'd':
        receipt.FlushLine();
        receipt.Feed(static_cast<qint64>(n) * ReceiptComposer::DefaultLineSpacing);
        break;
    case 'J':
        receipt.FlushLine();
        receipt.Feed(n);
        break;
    case '3':
        receipt.SetLineSpacing(n);
        break;
    case ' ':
        receipt.SetCharacterSpacing(n);
        break;
    case 'V':
        receipt.SetRotated((n & 0x0F) == 1);
        break;
    case '{':
        receipt.SetUpsideDown(n & 1);
        break;
    case 'U': // unidirectional printing
    default:  // international set, peripheral, user characters, reverse feed: not seen on paper
        break;
    }
    return 3;
}

int fs(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    switch (at(in, 1)) {
    case 'p': {
        if (in.size() < 4)
            return NeedMore;
        VirtualPrinter& printer = context.Printer();
        if (std::optional<JobImage> image = printer.StoredImage(at(in, 2), at(in, 3))) {
            ++printer.State().counters.imagesPrinted;
            context.Receipt().PrintBlock(*image);
        }
        return 4;
    }
    case 'q':
        return defineNvImages(in, context);
    case '&': // double-byte character mode on and off
    case '.':
        context.Receipt().EndRun(); // the text so far keeps the mode it was sent in
        context.Printer().SetDoubleByteMode(at(in, 1) == '&');
        return 2;
    case '!':
    case 'C':
    case 'W':
    case '-':
        return fixed(in, 3);
    case '(': { // FS ( x pL pH ...: character settings
        if (in.size() < 5)
            return NeedMore;
        return fixed(in, 5 + le16(in, 3));
    }
    default:
        return keepRaw(in, 2, context);
    }
}

// Human-readable text of a barcode in the HRI font, its cell positions relative to the block.
JobText hriText(const QString& text, bool fontB)
{
    JobText run;
    run.charWidth = fontB ? 9 : 12;
    run.charHeight = fontB ? 17 : 24;
    run.text = text;
    return run;
}

// A barcode block: bars height dots high with the HRI text above and/or below.
void printBarcode(ReceiptComposer& receipt, Barcodes::Symbology symbology, const QByteArray& data,
                  const Barcodes::Symbol& symbol)
{
    const SymbolSettings& s = receipt.symbols;
    JobImage bars;
    bars.bitmap = symbol.bitmap;
    bars.scaleY = std::max(1, s.barcodeHeight);
    bars.symbology = Barcodes::Name(symbology);
    bars.data = QString::fromLatin1(data);
    QList<JobText> texts;
    const int gap = 2;
    int top = 0;
    JobText hri = hriText(symbol.text, s.hriFontB);
    const int textWidth = hri.Bounds().width();
    const int width = std::max(bars.Width(), textWidth);
    bars.x = (width - bars.Width()) / 2;
    hri.x = (width - textWidth) / 2;
    if (s.hriPosition == 1 || s.hriPosition == 3) {
        hri.y = 0;
        texts << hri;
        top = hri.charHeight + gap;
    }
    bars.y = top;
    int bottom = top + bars.Height();
    if (s.hriPosition == 2 || s.hriPosition == 3) {
        hri.y = bottom + gap;
        texts << hri;
        bottom = hri.y + hri.charHeight;
    }
    receipt.PrintBlock(bars, texts, bottom);
}

// GS k m d1...dk NUL (m 0-6) or GS k m n d1...dn (m 65-73).
int barcode(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 3)
        return NeedMore;
    const int m = at(in, 2);
    using S = Barcodes::Symbology;
    static const S kinds[] = {S::UpcA, S::UpcE,    S::Ean13,  S::Ean8,   S::Code39,
                              S::Itf,  S::Codabar, S::Code93, S::Code128};
    QByteArray data;
    int used = 0;
    S symbology;
    if (m <= 6) {
        const qsizetype end = in.indexOf('\0', 3);
        if (end < 0)
            return in.size() > 3 + 255 ? keepRaw(in, 3, context) : NeedMore;
        data = in.sliced(3, end - 3).toByteArray();
        used = static_cast<int>(end + 1);
        symbology = kinds[m];
    } else if (m >= 65 && m <= 73) {
        if (in.size() < 4)
            return NeedMore;
        const int n = at(in, 3);
        if (in.size() < 4 + n)
            return NeedMore;
        data = in.sliced(4, n).toByteArray();
        used = 4 + n;
        symbology = kinds[m - 65];
    } else {
        return keepRaw(in, 3, context);
    }
    QByteArray encoded = data;
    if (symbology == S::Code128)
        encoded = Barcodes::Code128Data(data);
    if (symbology == S::Code39) {
        while (encoded.startsWith('*'))
            encoded.remove(0, 1);
        while (encoded.endsWith('*'))
            encoded.chop(1);
    }
    ReceiptComposer& receipt = context.Receipt();
    const Barcodes::Symbol symbol = Barcodes::Linear(symbology, encoded, receipt.symbols.barcodeWidth, 3.0);
    // Data the symbology cannot carry prints nothing, as on the printer.
    if (symbol.IsValid())
        printBarcode(receipt, symbology, encoded, symbol);
    return used;
}

// A MaxiCode as the printer prints it. In modes 2 and 3 the data is a structured
// carrier message: an optional header "[)>" RS "01" GS and a 2-digit year, then the
// postal code, the country code and the service class, each ended by GS, then the
// rest. The three fields go into the symbol's primary message; the header and the
// rest are its secondary message.
void printMaxiCode(ReceiptComposer& receipt, int mode, const QByteArray& data)
{
    QByteArray primary;
    QByteArray secondary = data;
    if (mode == 2 || mode == 3) {
        static const QByteArray header = QByteArray("[)>\x1e"
                                                    "01\x1d");
        const qsizetype start = data.startsWith(header) ? header.size() + 2 : 0;
        QList<QByteArray> fields;
        qsizetype at = start;
        while (fields.size() < 3) {
            const qsizetype end = data.indexOf('\x1d', at);
            if (end < 0)
                return; // no carrier message: the printer prints nothing
            fields.append(data.mid(at, end - at));
            at = end + 1;
        }
        if (fields[1].size() != 3 || fields[2].size() != 3)
            return;
        primary = fields[0] + fields[1] + fields[2];
        secondary = data.left(start) + data.mid(at);
    }
    const Barcodes::Symbol symbol = Barcodes::MaxiCode(mode, primary, secondary);
    // Data the code cannot carry prints nothing, as on the printer.
    if (!symbol.IsValid())
        return;
    JobImage image;
    image.bitmap = symbol.bitmap;
    image.symbology = Barcodes::Name(Barcodes::Symbology::MaxiCode);
    image.data = QString::fromLatin1(data);
    receipt.PrintBlock(image);
}

// GS ( k pL pH cn fn ...: QR code (cn 49), PDF417 (cn 48) and MaxiCode (cn 50) settings,
// data and printing.
void symbolFunction(QByteArrayView body, SessionContext& context)
{
    if (body.size() < 2)
        return;
    const int cn = at(body, 0);
    const int fn = at(body, 1);
    const int n = body.size() > 2 ? at(body, body.size() - 1) : 0;
    ReceiptComposer& receipt = context.Receipt();
    SymbolSettings& s = receipt.symbols;
    if (cn == 49) { // QR code
        switch (fn) {
        case 67: // module size
            if (n >= 1 && n <= 16)
                s.qrModule = n;
            break;
        case 69: // error correction: 48 L, 49 M, 50 Q, 51 H
            if (n >= 48 && n <= 51)
                s.qrLevel = n - 47;
            break;
        case 80: // store: m (48), then the data
            s.qrData = body.size() > 3 ? body.sliced(3).toByteArray() : QByteArray();
            break;
        case 81: // print
            printMatrix(receipt, Barcodes::Symbology::Qr, s.qrData, s.qrLevel, 0, s.qrModule, s.qrModule);
            break;
        default: // model (65) and the rest: the printer draws model 2
            break;
        }
    } else if (cn == 48) { // PDF417
        switch (fn) {
        case 65: // columns
            if (n <= 30)
                s.pdfColumns = n;
            break;
        case 67: // module width
            if (n >= 2 && n <= 8)
                s.pdfModule = n;
            break;
        case 68: // row height in module widths
            if (n >= 2 && n <= 8)
                s.pdfRowHeight = n;
            break;
        case 69: // error correction: m 48 level n 48-56
            if (body.size() >= 4 && at(body, 2) == 48 && n >= 48 && n <= 56)
                s.pdfLevel = n - 48;
            break;
        case 80:
            s.pdfData = body.size() > 3 ? body.sliced(3).toByteArray() : QByteArray();
            break;
        case 81:
            printMatrix(receipt, Barcodes::Symbology::Pdf417, s.pdfData, s.pdfLevel, s.pdfColumns,
                        s.pdfModule, s.pdfModule * s.pdfRowHeight);
            break;
        default:
            break;
        }
    } else if (cn == 50) { // MaxiCode: one size, no module or error-correction settings
        switch (fn) {
        case 65: // mode: n 50-54 for modes 2-6
            if (n >= 50 && n <= 54)
                s.maxiMode = n - 48;
            break;
        case 80: // store: m (48), then the data
            s.maxiData = body.size() > 3 ? body.sliced(3).toByteArray() : QByteArray();
            break;
        case 81:
            printMaxiCode(receipt, s.maxiMode, s.maxiData);
            break;
        default:
            break;
        }
    }
}

// One graphics definition of GS ( L / GS 8 L: a bx by c xL xH yL yH data, or for
// the keyed forms a kc1 kc2 b xL xH yL yH c data. The picture, or null.
QImage graphicsPicture(QByteArrayView body, qsizetype headerSize, qsizetype widthAt)
{
    if (body.size() < headerSize)
        return {};
    const int width = le16(body, widthAt);
    const int height = le16(body, widthAt + 2);
    const int widthBytes = (width + 7) / 8;
    if (width < 1 || height < 1 || widthBytes > MaxRowBytes)
        return {};
    // Rows the command does not carry are not there to print.
    const int rows = static_cast<int>(std::min<qint64>(height, (body.size() - headerSize) / widthBytes));
    if (rows < 1)
        return {};
    QImage picture = Bitmaps::FromRows(body.sliced(headerSize), widthBytes, rows);
    return picture.copy(0, 0, width, rows);
}

void graphicsFunction(QByteArrayView body, SessionContext& context)
{
    // body: m fn parameters...
    if (body.size() < 2 || at(body, 0) != 48)
        return;
    const int fn = at(body, 1);
    VirtualPrinter& printer = context.Printer();
    PrinterState& state = printer.State();
    ReceiptComposer& receipt = context.Receipt();
    SymbolSettings& s = receipt.symbols;
    const auto print = [&](const QImage& picture, int scaleX, int scaleY) {
        if (picture.isNull())
            return;
        JobImage image;
        image.bitmap = picture;
        image.scaleX = std::clamp(scaleX, 1, 2);
        image.scaleY = std::clamp(scaleY, 1, 2);
        receipt.PrintBlock(image);
    };
    switch (fn) {
    case 112: // store a raster picture in the print buffer: m fn a bx by c xL xH yL yH
        if (body.size() >= 10) {
            s.graphics = graphicsPicture(body, 10, 6);
            s.graphicsScaleX = at(body, 3);
            s.graphicsScaleY = at(body, 4);
        }
        break;
    case 2:
    case 50: // print the buffered picture
        print(s.graphics, s.graphicsScaleX, s.graphicsScaleY);
        s.graphics = QImage();
        break;
    case 67:   // define NV graphics: m fn a kc1 kc2 b xL xH yL yH c data
    case 83: { // define download graphics
        if (body.size() < 11)
            break;
        const QByteArray key = body.sliced(3, 2).toByteArray();
        const QImage picture = graphicsPicture(body, 11, 6);
        if (picture.isNull())
            break;
        // NV graphics share the NV memory with the FS q pictures; download graphics have
        // as much memory of their own. A definition beyond it is refused.
        QMap<QByteArray, QImage>& store = fn == 67 ? state.graphics : state.downloadGraphics;
        qint64 used = fn == 67 ? imageBytes(state.images) : 0;
        for (auto it = store.constBegin(); it != store.constEnd(); ++it) {
            if (it.key() != key)
                used += static_cast<qint64>((it->width() + 7) / 8) * it->height();
        }
        if (used + static_cast<qint64>((picture.width() + 7) / 8) * picture.height() <=
            PrinterState::ImageMemory) {
            store.insert(key, picture);
            if (fn == 67)
                printer.KeptChanged();
        }
        break;
    }
    case 69:   // print NV graphics: m fn kc1 kc2 x y
    case 85: { // print download graphics
        if (body.size() < 6)
            break;
        const QByteArray key = body.sliced(2, 2).toByteArray();
        print((fn == 69 ? state.graphics : state.downloadGraphics).value(key), at(body, 4), at(body, 5));
        break;
    }
    case 65: // delete all NV graphics
        if (body.size() >= 5 && body.sliced(2, 3) == QByteArrayView("CLR")) {
            state.graphics.clear();
            printer.KeptChanged();
        }
        break;
    case 66: // delete one NV graphics
        if (body.size() >= 4 && state.graphics.remove(body.sliced(2, 2).toByteArray()) > 0)
            printer.KeptChanged();
        break;
    default:
        break;
    }
}

// GS ( L pL pH m fn ... and GS 8 L p1 p2 p3 p4 m fn ...
int graphics(QByteArrayView in, SessionContext& context, bool longForm)
{
    const int header = longForm ? 7 : 5;
    if (in.size() < header)
        return NeedMore;
    const qint64 length = longForm ? (static_cast<qint64>(at(in, 3)) | (at(in, 4) << 8) | (at(in, 5) << 16) |
                                      (static_cast<qint64>(at(in, 6)) << 24))
                                   : le16(in, 3);
    if (length > MaxGraphicsCommand) { // more than any picture the printer can hold
        context.SkipData(length);
        return header;
    }
    if (in.size() < header + length)
        return NeedMore;
    graphicsFunction(in.sliced(header, length), context);
    return static_cast<int>(header + length);
}

int gs(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    ReceiptComposer& receipt = context.Receipt();
    const unsigned char command = at(in, 1);
    switch (command) {
    case '(': {
        if (in.size() < 5)
            return NeedMore;
        const int function = at(in, 2);
        if (function == 'L')
            return graphics(in, context, false);
        const int length = 5 + le16(in, 3);
        if (in.size() < length)
            return NeedMore;
        if (in.first(length) == QByteArrayView("\x1D\x28\x41\x02\x00\x00\x02", 7)) {
            receipt.Cut();
            printer.PrintConfigPage();
        } else if (function == 'k') {
            symbolFunction(in.sliced(5, length - 5), context);
        } else if (function != 'A' && function != 'C' && function != 'D' && function != 'E' &&
                   function != 'H' && function != 'K' && function != 'M' && function != 'N' &&
                   function != 'P' && function != 'Q' && function != 'z') {
            printer.KeepRaw(in.first(length));
        }
        return length;
    }
    case '8':
        if (in.size() < 3)
            return NeedMore;
        if (at(in, 2) == 'L')
            return graphics(in, context, true);
        return keepRaw(in, 3, context);
    case 'g': {
        if (in.size() < 6)
            return NeedMore;
        if (in.first(6) == QByteArrayView("\x1D\x67\x32\x00\x14\x00", 6))
            context.Answer(printer.PrintedLengthAnswer());
        else if (at(in, 2) != '0' && at(in, 2) != '2' && at(in, 2) != 0 && at(in, 2) != 2)
            printer.KeepRaw(in.first(6));
        return 6;
    }
    case 'u': {
        if (in.size() < 4)
            return NeedMore;
        if (at(in, 2) == 0x55 && at(in, 3) == 0xAA) {
            receipt.Cut();
            printer.EnterFirmwareUpdate();
            return 4;
        }
        return keepRaw(in, 2, context);
    }
    case 'V': {
        if (in.size() < 3)
            return NeedMore;
        const int mode = at(in, 2);
        // Forms 65/66 and 97/98 feed n dots first; 103/104 cut at a later position.
        const bool withFeed =
            mode == 65 || mode == 66 || mode == 97 || mode == 98 || mode == 103 || mode == 104;
        const int length = withFeed ? 4 : 3;
        if (in.size() < length)
            return NeedMore;
        if (!withFeed && mode != 0 && mode != 1 && mode != 48 && mode != 49)
            return keepRaw(in, length, context);
        if (withFeed) {
            receipt.FlushLine();
            receipt.Feed(at(in, 3));
        }
        receipt.Cut();
        return length;
    }
    case 'v':
        if (in.size() < 3)
            return NeedMore;
        if (at(in, 2) == '0')
            return rasterImage(in, context);
        return keepRaw(in, 2, context);
    case 'k':
        return barcode(in, context);
    case 'Z': // GS Z n: the 2D code ESC Z prints
        if (in.size() < 3)
            return NeedMore;
        if (at(in, 2) <= 2)
            receipt.symbols.twoDType = at(in, 2);
        return 3;
    case '*': { // GS * x y d1...d(x*y*8): the downloaded bit image
        if (in.size() < 4)
            return NeedMore;
        const int x = at(in, 2);
        const int y = at(in, 3);
        const int size = x * y * 8;
        if (in.size() < 4 + size)
            return NeedMore;
        if (x > 0 && y > 0)
            printer.State().downloadedImage = Bitmaps::FromColumns(in.sliced(4, size), x * 8, y);
        return 4 + size;
    }
    case '/': { // GS / m: print the downloaded bit image
        if (in.size() < 3)
            return NeedMore;
        const int mode = at(in, 2) & 0x03;
        if (!printer.State().downloadedImage.isNull()) {
            JobImage image;
            image.bitmap = printer.State().downloadedImage;
            image.scaleX = (mode & 1) ? 2 : 1;
            image.scaleY = (mode & 2) ? 2 : 1;
            receipt.PrintBlock(image);
        }
        return 3;
    }
    case 'L':
    case 'W': {
        if (in.size() < 4)
            return NeedMore;
        if (command == 'L')
            receipt.SetLeftMargin(le16(in, 2));
        else
            receipt.SetPrintAreaWidth(le16(in, 2));
        return 4;
    }
    case 'P':
    case '$':
    case '\\':
    case 'T':
        return fixed(in, command == 'T' ? 3 : 4);
    case '^':
        return fixed(in, 5);
    case ':':
        return 2;
    case 'r':
    case 'I': {
        if (in.size() < 3)
            return NeedMore;
        const int n = at(in, 2);
        ++printer.State().counters.statusQueries;
        const QByteArray answer = command == 'r' ? PrinterStatus::Transmitted(printer.Faults(), n)
                                                 : PrinterStatus::PrinterId(printer, n);
        if (!answer.isEmpty())
            context.Answer(answer);
        return 3;
    }
    case 'a':
        if (in.size() < 3)
            return NeedMore;
        context.SetAutomaticStatus(at(in, 2));
        return 3;
    }
    // Commands with one parameter byte.
    if (!QByteArrayView("!BHfhwbEc").contains(static_cast<char>(command)))
        return keepRaw(in, 2, context);
    if (in.size() < 3)
        return NeedMore;
    const int n = at(in, 2);
    SymbolSettings& s = receipt.symbols;
    switch (command) {
    case '!':
        receipt.SetCharacterSize(n);
        break;
    case 'B':
        receipt.SetReverse(n & 1);
        break;
    case 'H':
        s.hriPosition = n >= '0' ? (n - '0') & 3 : n & 3;
        break;
    case 'f':
        s.hriFontB = (n == 1 || n == '1');
        break;
    case 'h':
        if (n >= 1)
            s.barcodeHeight = n;
        break;
    case 'w':
        if (n >= 1 && n <= 6)
            s.barcodeWidth = n;
        break;
    default:
        break;
    }
    return 3;
}

} // namespace

bool StartsBinaryCommand(unsigned char byte)
{
    return byte == DLE || byte == DC2 || byte == ESC || byte == FS || byte == GS;
}

int StepCommand(QByteArrayView in, SessionContext& context)
{
    ReceiptComposer& receipt = context.Receipt();
    switch (in[0]) {
    case LF:
        receipt.LineFeed();
        return 1;
    case CR:
        return 1;
    case HT:
        receipt.Tab();
        return 1;
    case DLE:
        return dle(in, context);
    case DC2:
        return dc2(in, context);
    case ESC:
        return esc(in, context);
    case FS:
        return fs(in, context);
    case GS:
        return gs(in, context);
    default:
        return keepRaw(in, 1, context);
    }
}

int StepText(QByteArrayView in, SessionContext& context)
{
    qsizetype end = 0;
    while (end < in.size() && static_cast<unsigned char>(in[end]) >= 0x20)
        ++end;
    context.Receipt().AppendText(in.first(end));
    return static_cast<int>(end);
}

} // namespace vprinter::EscCommands
