/*
 * Turns a stream of CPCL bytes into one label at a time, or into receipt lines while no label is
 * open. Step cuts the input into lines for execute, but inside a session it looks for a binary
 * picture header first. A "!" header opens the session, drawing commands then collect in label_,
 * and the printer gets that label at PRINT. The flags inSession_ and inSymbol_ decide whether the
 * next line is receipt text, a command or data of a 2D code. A command that is not understood goes
 * to KeepRaw with its line end.
 */
#include "CpclInterpreter.h"

#include "PrinterStatus.h"

#include "Barcodes.h"
#include "Bitmaps.h"
#include "ReceiptComposer.h"
#include "TextCommand.h"
#include "VirtualPrinter.h"

#include <QSet>

namespace vprinter {
namespace {

using namespace TextCommand;

// Cell height in dots of the resident fonts 0 to 7.
int fontHeight(int font)
{
    static const int heights[] = {9, 48, 24, 24, 47, 24, 27, 24};
    // A font number outside the table gets a 24-dot cell, so its text still appears on the label.
    return (font >= 0 && font < 8) ? heights[font] : 24;
}

// Commands accepted without any effect on the label. execute looks here last, so a name in this
// set only keeps its line from being stored as raw data.
const QSet<QByteArray>& settingCommands()
{
    static const QSet<QByteArray> names{
        "FORM",  "SETBOLD",   "SETSP",     "UNDERLINE", "CONTRAST", "TONE",       "SPEED",    "JOURNAL",
        "LABEL", "GAP-SENSE", "BAR-SENSE", "SETFF",     "POSTFEED", "PREFEED",    "ENCODING", "BT",
        "PACE",  "NO-PACE",   "WAIT",      "TIMEOUT",   "BEEP",     "PRESENT-AT", "ON-FEED"};
    return names;
}

QList<QByteArray> words(const QByteArray& arguments)
{
    // Runs of blanks count as one, so the position of each argument is fixed. Empty arguments give
    // a list with one empty word, so a size check is needed before indexing further.
    return arguments.simplified().split(' ');
}

// A label line is as long as a picture of the widest paper in hexadecimal can be.
constexpr qsizetype MaxLine = 2 * 1024 * 1024 - 1024;
// Also bounds pictures: divided by 8 it gives the 256 bytes of each row that addGraphics keeps.
constexpr int MaxLabelWidth = 2048;

struct CpclBarcodeKind {
    const char* name;
    Barcodes::Symbology symbology;
};

// Names are compared whole and in upper case. Three of them lead to Code 39, and a type missing
// here makes barcode fail, so its line is kept raw.
constexpr CpclBarcodeKind barcodeKinds[] = {
    {"128", Barcodes::Symbology::Code128},     {"UPCA", Barcodes::Symbology::UpcA},
    {"UPCE", Barcodes::Symbology::UpcE},       {"EAN13", Barcodes::Symbology::Ean13},
    {"EAN8", Barcodes::Symbology::Ean8},       {"39", Barcodes::Symbology::Code39},
    {"39C", Barcodes::Symbology::Code39},      {"F39", Barcodes::Symbology::Code39},
    {"93", Barcodes::Symbology::Code93},       {"I2OF5", Barcodes::Symbology::Itf},
    {"CODABAR", Barcodes::Symbology::Codabar},
};

// The wide-to-narrow ratio codes: 0-4 for 1.5 to 3.5, 20-30 for 2.0 to 3.0.
double wideRatio(int code)
{
    // Code 1 gives 1.5 + 0.5 = 2.0. The second range is in tenths, so 25 gives 2.5, which is also
    // the ratio for a code outside both ranges.
    if (code >= 0 && code <= 4)
        return 1.5 + 0.5 * code;
    if (code >= 20 && code <= 30)
        return code / 10.0;
    return 2.5;
}

} // namespace

// Takes one line or one picture header from the front of the input and returns the bytes used, or
// NeedMore while the line is incomplete. The caller must offer the unused bytes again together
// with what arrives later.
int CpclInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    // Picture headers are tried before the line is cut, since binary data can hold line end bytes.
    // Inside a 2D code the test is left out, because a data line may itself begin with "CG ".
    if (inSession_ && !inSymbol_) {
        const int used = stepCompressedGraphics(in, context);
        if (used >= 0)
            return used;
    }
    const qsizetype end = LineEnd(in);
    if (end < 0) {
        // Without this limit, input that never sends a line end would be held and grow without
        // bound. All of it is kept raw and counted as used.
        if (in.size() > MaxLine) {
            context.Printer().KeepRaw(in.toByteArray());
            return static_cast<int>(in.size());
        }
        return NeedMore;
    }
    execute(in.first(end + 1).toByteArray(), context);
    return static_cast<int>(end + 1);
}

// Drops the unfinished label and both flags, so the next input is read as outside a session.
void CpclInterpreter::End(SessionContext&)
{
    inSession_ = false;
    inSymbol_ = false;
    label_ = {};
}

// CG width height x y data (COMPRESSED-GRAPHICS): the picture's bytes follow the
// blank after y, binary, and may hold line ends. -1 when the input holds none.
int CpclInterpreter::stepCompressedGraphics(QByteArrayView in, SessionContext& context)
{
    QByteArrayView rest = in;
    for (QByteArrayView name : {QByteArrayView("CG "), QByteArrayView("COMPRESSED-GRAPHICS ")}) {
        // Only as many bytes as have arrived are compared. "CO" can still become the long name and
        // waits for more, while "COU" matches neither name and is left to the line reader.
        const qsizetype n = std::min(rest.size(), name.size());
        if (rest.first(n).toByteArray().toUpper() != name.first(n))
            continue;
        if (rest.size() < name.size())
            return NeedMore;
        qsizetype pos = name.size();
        QList<int> numbers;
        while (numbers.size() < 4) {
            while (pos < rest.size() && rest[pos] == ' ')
                ++pos;
            const qsizetype start = pos;
            while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9')
                ++pos;
            // Digits at the very end of the input may continue in the next piece, so the number is
            // not yet final. Past 64 bytes the wait ends and the input is treated as an ordinary
            // line.
            if (pos == rest.size())
                return pos > 64 ? -1 : NeedMore;
            if (pos == start || rest[pos] != ' ')
                return -1;
            numbers << Number(rest.sliced(start, pos - start).toByteArray());
        }
        // Exactly one blank is skipped, as a further one would already be picture data. For "CG 2
        // 3 10 20 " the result is 13 used bytes, and the 2 x 3 = 6 bytes after them are requested
        // by addGraphics.
        ++pos; // the blank before the data
        addGraphics(numbers, context, {});
        return static_cast<int>(pos);
    }
    return -1;
}

// A picture of widthBytes x height at (x, y), from hexadecimal text (EG) or, when
// hex is null, from the binary data that follows (CG).
void CpclInterpreter::addGraphics(const QList<int>& n, SessionContext& context, const QByteArray& hex)
{
    const int widthBytes = n[0];
    const int height = n[1];
    const int x = n[2];
    const int y = n[3];
    if (widthBytes < 1 || height < 1)
        return;
    // Only the part that can fall on the label is kept, yet the full width and height are still
    // passed on, so the collector can tell where each row of the incoming data begins.
    const int keepWidth = std::min(widthBytes, MaxLabelWidth / 8);
    const int keepRows = std::min(height, std::max(8, label_.heightDots));
    // Binary data arrives after this method has returned, so the collector is shared with the
    // callbacks given to ReceiveData. The position is captured by value, and firstRow moves a
    // later part down to its own place.
    auto rows = std::make_shared<Bitmaps::RowCollector>(widthBytes, height, keepWidth, keepRows, keepRows,
                                                        [this, x, y](const QImage& part, int firstRow) {
                                                            JobImage image;
                                                            image.bitmap = part;
                                                            image.x = x;
                                                            image.y = y + firstRow;
                                                            label_.Add(image);
                                                        });
    if (!hex.isNull()) {
        rows->Take(QByteArray::fromHex(hex));
        rows->Finish();
        return;
    }
    // The byte count is computed in 64 bits because the product of two sender-chosen numbers can
    // exceed an int. These bytes bypass the line reader.
    context.ReceiveData(
        static_cast<qint64>(widthBytes) * height, [rows](QByteArrayView piece) { rows->Take(piece); },
        [rows] { rows->Finish(); });
}

// BARCODE type width ratio height x y data (VBARCODE: turned a quarter to the left).
bool CpclInterpreter::barcode(const QByteArray& arguments, bool vertical)
{
    const QList<QByteArray> w = words(arguments);
    if (w.size() < 7)
        return false;
    const QByteArray type = w[0].toUpper();
    for (const CpclBarcodeKind& kind : barcodeKinds) {
        if (type != kind.name)
            continue;
        const int narrow = std::clamp(Number(w[1]), 1, 32);
        // words also split the data at its blanks, so everything from the seventh word on is
        // joined again.
        const QByteArray data = w.mid(6).join(' ');
        const Barcodes::Symbol symbol =
            Barcodes::Linear(kind.symbology, data, narrow, wideRatio(Number(w[2])));
        // Data the symbology cannot carry prints nothing, but the command itself was understood,
        // so the line is not kept raw.
        if (!symbol.IsValid())
            return true;
        JobImage bars;
        bars.bitmap = symbol.bitmap;
        bars.scaleY = std::clamp(Number(w[3]), 1, Dots::MaxCell);
        bars.x = Number(w[4]);
        bars.y = Number(w[5]);
        bars.symbology = Barcodes::Name(kind.symbology);
        bars.data = QString::fromLatin1(data);
        if (vertical) {
            // Bottom to top, starting at (x, y) and rising from it.
            bars.rotation = 270;
            bars.y -= bars.Height();
        }
        label_.Add(bars);
        return true;
    }
    return false;
}

// B QR x y M model U unit ... data lines ... ENDQR; B PDF-417 x y XD w YD h C cols S level ... ENDPDF.
void CpclInterpreter::startSymbol(const QByteArray& arguments)
{
    const QList<QByteArray> w = words(arguments);
    // Starts from the defaults, so nothing of an earlier code remains and options left out keep
    // their default values.
    symbol_ = {};
    symbol_.pdf = w.value(0).toUpper() == "PDF-417";
    symbol_.x = Number(w.value(1));
    symbol_.y = Number(w.value(2));
    // Options come in pairs of name and value. In "QR 10 100 M 2 U 10" the pair M 2 matches no
    // option and is passed over, then U sets the unit to 10. A last name without a value is
    // ignored.
    for (qsizetype i = 3; i + 1 < w.size(); i += 2) {
        const QByteArray key = w[i].toUpper();
        const int value = Number(w[i + 1]);
        if (key == "U" || key == "XD")
            symbol_.unit = std::clamp(value, 1, 32);
        else if (key == "YD")
            symbol_.rowHeight = std::clamp(value, 1, 96);
        else if (key == "C")
            symbol_.columns = std::clamp(value, 0, 30);
        else if (key == "S")
            symbol_.level = std::clamp(value, 0, 8);
    }
    inSymbol_ = true;
}

// Gathers data until an end line arrives, and only then builds the code and adds it to the label.
// Either end word closes either kind of code.
void CpclInterpreter::symbolLine(const QByteArray& line)
{
    const QByteArray upper = line.trimmed().toUpper();
    if (upper == "ENDQR" || upper == "ENDPDF") {
        inSymbol_ = false;
        Barcodes::Symbol symbol;
        JobImage image;
        if (symbol_.pdf) {
            symbol =
                Barcodes::Matrix(Barcodes::Symbology::Pdf417, symbol_.data, symbol_.level, symbol_.columns);
            image.scaleX = symbol_.unit;
            image.scaleY = symbol_.rowHeight;
            image.symbology = Barcodes::Name(Barcodes::Symbology::Pdf417);
        } else {
            symbol = Barcodes::Matrix(Barcodes::Symbology::Qr, symbol_.data, symbol_.level);
            image.scaleX = image.scaleY = symbol_.unit;
            image.symbology = Barcodes::Name(Barcodes::Symbology::Qr);
        }
        if (!symbol.IsValid())
            return;
        image.bitmap = symbol.bitmap;
        image.x = symbol_.x;
        image.y = symbol_.y;
        // Latin-1 maps each byte to one character, so binary data keeps its length and values.
        image.data = QString::fromLatin1(symbol_.data);
        label_.Add(image);
        return;
    }
    if (symbol_.pdf) {
        // Lines are joined without their line ends, so the code holds one continuous text.
        symbol_.data += line;
        return;
    }
    // QR data: error level (H, Q, M, L) and input mode (A automatic, M manual), a comma,
    // in manual mode the character mode, then the data.
    const qsizetype comma = line.indexOf(',');
    // Both the level and the mode letter must stand before the comma; a line without them adds
    // nothing.
    if (comma < 0 || comma < 2)
        return;
    const char level = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    symbol_.level = level == 'L' ? 1 : level == 'Q' ? 3 : level == 'H' ? 4 : 2;
    const bool manual = std::toupper(static_cast<unsigned char>(line[1])) == 'M';
    // "MA,Hello" sets level 2 and adds "Hello". "HM,N123" sets level 4 and adds "123", because
    // manual mode also skips the character mode after the comma.
    symbol_.data += line.mid(comma + 1 + (manual ? 1 : 0));
}

void CpclInterpreter::execute(const QByteArray& original, SessionContext& context)
{
    VirtualPrinter& printer = context.Printer();
    QByteArray line = original;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    if (!inSession_) {
        if (line.startsWith('!')) {
            const QByteArray rest = line.mid(1).trimmed().toUpper();
            if (rest.startsWith("U1") || rest.startsWith("U ") || rest == "U" ||
                rest.startsWith("UTILITIES")) {
                // Utility settings; of the values asked for, the printer tells its model name.
                if (rest.contains("GETVAR") && rest.contains("\"DEVICE.PRODUCT_NAME\""))
                    context.Answer(PrinterStatus::CpclProductName(printer));
                return;
            }
            if (!startSession(line.mid(1), printer))
                printer.KeepRaw(original);
            return;
        }
        // Line print mode: the text prints as one line of the receipt.
        ReceiptComposer& receipt = context.Receipt();
        // An empty line appends nothing but still feeds, so blank lines show on the receipt.
        receipt.AppendText(line);
        receipt.LineFeed();
        return;
    }

    if (inSymbol_) {
        symbolLine(line);
        return;
    }
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    if (trimmed.startsWith('!')) { // a new session replaces one never printed
        // A header that cannot be read changes nothing, so the label in progress stays open and
        // the line is kept raw.
        if (!startSession(trimmed.mid(1), printer))
            printer.KeepRaw(original);
        return;
    }
    QByteArray arguments;
    const QByteArray keyword = Keyword(trimmed, &arguments);
    bool understood = true;
    if (keyword == "PRINT") {
        // The label is copied because label_ is emptied before the printer receives it. Lines
        // after PRINT are receipt text until the next header.
        PrintJob job = label_;
        inSession_ = false;
        label_ = {};
        printer.PrintLabel(job);
    } else if (keyword == "END" || keyword == "ABORT") {
        inSession_ = false;
        label_ = {};
    } else if (keyword == "COUNTRY") {
        printer.SelectCountry(QString::fromLatin1(arguments));
    } else if (keyword == "TEXT" || keyword == "T" || keyword == "VTEXT" || keyword == "VT" ||
               keyword == "TEXT90" || keyword == "T90" || keyword == "TEXT180" || keyword == "T180" ||
               keyword == "TEXT270" || keyword == "T270") {
        int rotation = 0;
        if (keyword.startsWith('V') || keyword.endsWith("90") || keyword.endsWith("270"))
            rotation = keyword.endsWith("90") ? 90 : 270;
        if (keyword.endsWith("180"))
            rotation = 180;
        understood = text(arguments, rotation, printer);
    } else if (keyword == "BOX" || keyword == "LINE" || keyword == "L" || keyword == "INVERSE-LINE" ||
               keyword == "IL") {
        const QList<QByteArray> n = words(arguments);
        understood = n.size() >= 5;
        if (understood) {
            const QPoint from(Number(n[0]), Number(n[1]));
            const QPoint to(Number(n[2]), Number(n[3]));
            const int width = std::clamp(Number(n[4]), 1, Dots::MaxCoordinate);
            JobBox box;
            if (keyword == "BOX") {
                box.rect = QRect(from, to);
                box.thickness = width;
            } else {
                // Horizontal or vertical lines as thin bars; an inverse line flips every
                // dot of the band such a line would cover.
                box.rect = QRect(from, to).normalized();
                // QRect includes both corner points, so a line from (10, 50) to (200, 50) is 1 dot
                // high. With width 3 it grows downwards to cover rows 50 to 52.
                if (box.rect.height() < width)
                    box.rect.setHeight(width);
                if (box.rect.width() < width && !keyword.startsWith('I'))
                    box.rect.setWidth(width);
                box.invert = keyword.startsWith('I');
            }
            label_.Add(box);
        }
    } else if (keyword == "BARCODE" || keyword == "B" || keyword == "VBARCODE" || keyword == "VB") {
        const QByteArray kind = words(arguments).value(0).toUpper();
        // From here on lines go to symbolLine, not to the command list, until the end line of the
        // code.
        if ((keyword == "B" || keyword == "BARCODE") && (kind == "QR" || kind == "PDF-417"))
            startSymbol(arguments);
        else
            understood = barcode(arguments, keyword.startsWith('V'));
    } else if (keyword == "EG" || keyword == "EXPANDED-GRAPHICS") {
        const QList<QByteArray> n = words(arguments);
        understood = n.size() >= 5;
        if (understood)
            addGraphics({Number(n[0]), Number(n[1]), Number(n[2]), Number(n[3])}, context, n[4]);
    } else if (keyword == "SETMAG") {
        const QList<QByteArray> n = words(arguments);
        magnifyX_ = std::clamp(Number(n.value(0)), 1, 16);
        magnifyY_ = std::clamp(Number(n.value(1)), 1, 16);
    } else if (keyword == "PAGE-WIDTH" || keyword == "PW") {
        label_.widthDots = std::clamp(Number(arguments), 8, MaxLabelWidth);
    } else if (keyword == "CENTER" || keyword == "LEFT" || keyword == "RIGHT") {
        // Stays in force for the texts that follow, until another of these commands or a new
        // session; other elements keep their given position.
        justification_ = keyword == "CENTER" ? 1 : (keyword == "RIGHT" ? 2 : 0);
    } else {
        understood = settingCommands().contains(keyword);
    }
    if (!understood)
        printer.KeepRaw(original);
}

// "! offset hres vres height quantity"
bool CpclInterpreter::startSession(const QByteArray& header, const VirtualPrinter& printer)
{
    // The offset and the two resolutions must be present but are not used; only height and
    // quantity are read.
    const QList<QByteArray> n = words(header);
    if (n.size() < 5)
        return false;
    bool ok = false;
    const int height = Number(n[3], &ok);
    if (!ok || height <= 0)
        return false;
    // Reached only after the header has passed its checks. Magnification and justification are
    // reset too, since PRINT leaves them as they were.
    inSession_ = true;
    inSymbol_ = false;
    magnifyX_ = magnifyY_ = 1;
    justification_ = 0;
    label_ = {};
    label_.language = Language::Cpcl;
    label_.widthDots = printer.Family().printWidthDots;
    // Caps the label at the paper length, with at least 8 dots allowed, so a huge height in the
    // header cannot ask for a huge label.
    label_.heightDots = std::min(height, std::max(8, printer.Limits().paperLengthDots));
    label_.copies = std::clamp(Number(n[4]), 1, 1024);
    return true;
}

// TEXT font size x y data
bool CpclInterpreter::text(const QByteArray& arguments, int rotation, VirtualPrinter& printer)
{
    // The four numbers are cut off one by one, not with words, so that runs of blanks inside the
    // text survive. The second number, the size, must be valid but does not affect the cell.
    QByteArray rest = arguments;
    QList<int> numbers;
    for (int i = 0; i < 4; ++i) {
        rest = rest.trimmed();
        const qsizetype blank = rest.indexOf(' ');
        if (blank < 0)
            return false;
        bool ok = false;
        numbers << Number(rest.left(blank), &ok);
        if (!ok)
            return false;
        rest = rest.mid(blank + 1);
    }
    JobText run;
    // Cells are half as wide as high: font 4 gives 47 x 23 dots, and SETMAG 2 2 makes that 94 x
    // 46.
    run.charHeight = fontHeight(numbers[0]) * magnifyY_;
    run.charWidth = std::max(1, fontHeight(numbers[0]) / 2) * magnifyX_;
    run.x = numbers[2];
    run.y = numbers[3];
    run.rotation = rotation;
    run.text = printer.Decode(rest);
    if (justification_ != 0 && rotation == 0) {
        const qint64 width = static_cast<qint64>(TextColumns(run.text)) * run.charWidth;
        // Replaces the x of the command. On a label 384 dots wide, 5 columns of 23 dots take 115,
        // so centred text starts at 134 and right-aligned text at 269.
        run.x =
            Dots::Coordinate(justification_ == 1 ? (label_.widthDots - width) / 2 : label_.widthDots - width);
    }
    label_.Add(run);
    return true;
}

} // namespace vprinter
