/*
 * Turns a stream of ZPL bytes into labels. Step takes one command at a time from the front of the
 * input. Status queries are answered at once, and outside a label other text and commands are
 * mostly just kept raw. Between ^XA and ^XZ, command() collects field settings until ^FS, when
 * finishField draws the field as text or a barcode into label_; boxes, shapes and graphics are
 * added directly. ^XZ closes the last field, settles the label's height and hands the label to the
 * printer. Field settings are reset after each field, while defaults such as ^CF, ^FW, ^BY and ^CI
 * last from label to label.
 */
#include "ZplInterpreter.h"

#include "Barcodes.h"
#include "Bitmaps.h"
#include "JobRenderer.h"
#include "PrinterStatus.h"
#include "ReceiptComposer.h"
#include "TextCommand.h"
#include "VirtualPrinter.h"

#include <algorithm>
#include <cmath>

namespace vprinter {
namespace {

using TextCommand::Number;

// Height and width are the cell in dots at the font's own size. When a command gives only a
// height, the width is scaled from this ratio.
struct ZplFont {
    char name;
    int height;
    int width;
};

// The resident bitmap fonts at 8 dots per mm.
constexpr ZplFont fonts[] = {{'A', 9, 5},   {'B', 11, 7},  {'C', 18, 10}, {'D', 18, 10}, {'E', 28, 15},
                             {'F', 26, 13}, {'G', 60, 40}, {'H', 21, 13}, {'0', 15, 12}};

// Field origins, label home and lengths: the printers take 0 to 32000 dots.
constexpr int MaxDots = 32000;
// Also bounds a graphic's row, at 2048 / 8 = 256 bytes.
constexpr int MaxLabelWidth = 2048;
// The largest graphic a ^GF may describe (bytes of picture).
constexpr int MaxGraphicBytes = 4 * 1024 * 1024;

// Null for a letter without a resident font; ^A and ^CF then fall back to a height of 15 dots and
// a width of 0.6 of the height.
const ZplFont* findFont(char name)
{
    for (const ZplFont& font : fonts) {
        if (font.name == name)
            return &font;
    }
    return nullptr;
}

// Lets a host break a command over several lines. Field data does not pass through here, so its
// line breaks stay.
QByteArray withoutLineBreaks(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\r' && c != '\n')
            out.append(c);
    }
    return out;
}

// N normal, R turned 90 degrees clockwise, I 180, B 270 (read from the bottom up).
int orientation(const QByteArray& text, int fallback)
{
    // An empty text becomes a space and so reaches the fallback. Callers pass -1 to mean "not
    // given", which is replaced by the ^FW default only when the field is drawn.
    switch (text.isEmpty() ? ' ' : std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'N':
        return 0;
    case 'R':
        return 90;
    case 'I':
        return 180;
    case 'B':
        return 270;
    default:
        return fallback;
    }
}

// Only a number that was read is clamped. The fallback is returned as it is, so a caller can pass
// a value outside the range, such as -1, to recognise a missing parameter.
int dots(const QByteArray& text, int fallback, int low, int high)
{
    bool ok = false;
    const int n = Number(text, &ok);
    return ok ? std::clamp(n, low, high) : fallback;
}

// A rectangle of an upright field of width x height, turned clockwise inside it.
QRect turned(const QRect& r, int width, int height, int rotation)
{
    // Example for 90 degrees: in a field of 100 x 30, a rectangle at (10, 5) of 40 x 20 moves to x
    // = 30 - 5 - 20 = 5, y = 10 and becomes 20 x 40. The turned field is 30 wide and 100 high, and
    // its top left corner stays at the origin.
    switch (rotation) {
    case 90:
        return QRect(height - r.y() - r.height(), r.x(), r.height(), r.width());
    case 180:
        return QRect(width - r.x() - r.width(), height - r.y() - r.height(), r.width(), r.height());
    case 270:
        return QRect(r.y(), width - r.x() - r.width(), r.height(), r.width());
    default:
        return r;
    }
}

// Field data with ^FH escapes: the indicator and two hexadecimal digits stand for a byte.
QByteArray unescaped(const QByteArray& data, char indicator)
{
    if (indicator == 0)
        return data;
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Both digits must lie inside the data. An indicator without two readable digits behind it
        // is kept as an ordinary character; with '_' as indicator, "_41" becomes 'A'.
        if (data[i] == indicator && i + 2 < data.size()) {
            bool ok = false;
            const int value = data.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.append(data[i]);
    }
    return out;
}

// CRC-16 with polynomial 0x1021, start value 0, the highest bit first and no final inversion.
quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return crc;
}

// The ^GF data of format A: hexadecimal with the printers' run-length compression
// (G-Y repeat 1-19 times, g-z 20-400 times, ',' fills the row with 0, '!' with 1,
// ':' repeats the row above), or :B64: / :Z64: encoded with their CRC.
QByteArray graphicBytes(const QByteArray& text, int total, int rowBytes, bool* ok)
{
    *ok = true;
    const QByteArray trimmed = text.trimmed();
    if (trimmed.startsWith(":B64:") || trimmed.startsWith(":Z64:")) {
        // The prefix's own second colon is at index 4, so only a later colon starts a CRC. In
        // ":B64:QUI=:1234" it is at 9, and the 9 - 5 = 4 characters before it are the data;
        // without a CRC everything after the prefix is data.
        const qsizetype crcAt = trimmed.lastIndexOf(':');
        QByteArray encoded = trimmed.mid(5, crcAt > 4 ? crcAt - 5 : -1);
        if (crcAt > 4) {
            bool hexOk = false;
            const int crc = trimmed.mid(crcAt + 1).trimmed().toInt(&hexOk, 16);
            // The CRC covers the base64 text as sent, not the decoded bytes, so it has to be
            // compared before decoding. A CRC that is not hexadecimal is not compared at all.
            if (hexOk && crc != crc16(encoded)) {
                *ok = false; // damaged on the way: the printer drops the graphic
                return {};
            }
        }
        const QByteArray decoded = QByteArray::fromBase64(encoded);
        if (trimmed.startsWith(":B64:"))
            return decoded;
        // qUncompress wants the expected length as four bytes, high byte first, ahead of the zlib
        // stream. ZPL sends the bare stream, so the header is built from the graphic's declared
        // total.
        QByteArray sized(4, '\0');
        sized[0] = static_cast<char>((total >> 24) & 0xFF);
        sized[1] = static_cast<char>((total >> 16) & 0xFF);
        sized[2] = static_cast<char>((total >> 8) & 0xFF);
        sized[3] = static_cast<char>(total & 0xFF);
        const QByteArray inflated = qUncompress(sized + decoded);
        *ok = !inflated.isEmpty();
        return inflated.left(total);
    }
    QByteArray out;
    QByteArray row;
    QByteArray previous;
    int repeat = 0;
    char pendingNibble = 0;
    bool half = false;
    // Closes a row at exactly rowBytes bytes, filling a short one with zeros, and remembers it for
    // a following ':'. Every row in out therefore has the same length.
    const auto endRow = [&] {
        if (half) { // a lone nibble is the high half of a byte
            row.append(static_cast<char>(pendingNibble << 4));
            half = false;
        }
        row = row.left(rowBytes);
        row.append(QByteArray(rowBytes - row.size(), '\0'));
        out.append(row);
        previous = row;
        row.clear();
    };
    const auto nibble = [&](int value) {
        // The first nibble waits as the high half and the second completes the byte. A full row
        // closes itself, so data without any row marks still falls into rows.
        if (!half) {
            pendingNibble = static_cast<char>(value);
            half = true;
        } else {
            row.append(static_cast<char>((pendingNibble << 4) | value));
            half = false;
            if (row.size() == rowBytes)
                endRow();
        }
    };
    for (char c : trimmed) {
        if (out.size() >= total)
            break;
        // Repeat letters add up until a digit uses them: "gHF" is 20 + 2 = 22 nibbles of F.
        if (c >= 'G' && c <= 'Y') {
            repeat += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            repeat += (c - 'g' + 1) * 20;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            const int value = QByteArray(1, c).toInt(nullptr, 16);
            // No repeat letter means once. A run may go on over the end of a row, and it stops
            // once the picture has its total, however large the count is.
            for (int i = 0; i < std::max(1, repeat) && out.size() < total; ++i)
                nibble(value);
            repeat = 0;
        } else if (c == ',' || c == '!') {
            if (half)
                nibble(c == '!' ? 0xF : 0);
            // Fills only what the row still lacks: with rows of 4 bytes and one received, 3 are
            // added. On an empty row the mark makes a whole row.
            row.append(QByteArray(std::max<qsizetype>(0, rowBytes - row.size()), c == '!' ? '\xFF' : '\0'));
            endRow();
            repeat = 0;
        } else if (c == ':') {
            // Repeats only at the start of a row; in the middle of one the colon has no effect.
            // Before the first row there is nothing to repeat, so a row of zeros stands in.
            if (row.isEmpty() && !half) {
                out.append(previous.isEmpty() ? QByteArray(rowBytes, '\0') : previous);
            }
            repeat = 0;
        }
    }
    // Data that ends inside a row still gives that row, filled with zeros. Whole rows can
    // overshoot the total, which is why the result is cut to it.
    if (!row.isEmpty() || half)
        endRow();
    return out.left(total);
}

} // namespace

// Returns how many bytes were used, or NeedMore. The input must not be empty. No state is changed
// before a NeedMore, so the same command can be tried again from its first byte when more has
// arrived.
int ZplInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    VirtualPrinter& printer = context.Printer();
    const char first = in[0];
    if (first == '\r' || first == '\n' || first == ' ' || first == '\t')
        return 1;
    if (first != '^' && first != '~') {
        // Text outside any command belongs to no label.
        qsizetype end = 1;
        // The run starts with one byte already counted, so a control character in first place is
        // used up too and the step always moves on. CR and LF belong to the run; other control
        // characters end it.
        while (end < in.size() && in[end] != '^' && in[end] != '~' &&
               !(static_cast<unsigned char>(in[end]) < 0x20 && in[end] != '\r' && in[end] != '\n'))
            ++end;
        // Inside a label such stray text is dropped without a trace.
        if (!inLabel_)
            printer.KeepRaw(in.first(end));
        return static_cast<int>(end);
    }
    if (in.size() < 3)
        return NeedMore;
    const QByteArray name = in.sliced(1, 2).toByteArray().toUpper();

    // This query and the ones below are answered as soon as their letters are in, inside a label
    // too. If they waited for the next prefix as other commands do, a host that sends only the
    // query would get no answer.
    if (first == '~' && name == "HS") {
        ++printer.State().counters.statusQueries;
        context.Answer(PrinterStatus::ZplHostStatus(printer));
        return 3;
    }
    if (first == '~' && name == "HQ") {
        // ~HQ and the two letters of what is asked; the error and warning status is answered.
        if (in.size() < 5)
            return NeedMore;
        // Other ~HQ requests are used up without an answer.
        if (in.sliced(3, 2).toByteArray().toUpper() == "ES") {
            ++printer.State().counters.statusQueries;
            context.Answer(PrinterStatus::ZplErrorStatus(printer.Faults()));
        }
        return 5;
    }
    if (first == '^' && name == "HH") {
        // The configuration label's settings sent back in place of printed.
        context.Answer(PrinterStatus::ZplConfigurationText(printer));
        return 3;
    }
    if (first == '~' && name == "HI") {
        context.Answer(PrinterStatus::ZplHostIdentification(printer));
        return 3;
    }
    if (!inLabel_) {
        if (first == '^' && name == "XA") {
            inLabel_ = true;
            // Only the label, its length, its home and the field start afresh here. A further ^XA
            // inside an open label reaches command(), which ignores it.
            label_ = {};
            label_.language = Language::Zpl;
            label_.widthDots = printer.Family().printWidthDots;
            labelLength_ = 0;
            homeX_ = homeY_ = 0;
            resetField();
            return 3;
        }
        // Works only between labels; inside one it reaches command(), which has no case for it.
        if (first == '~' && name == "WC") {
            context.Receipt().Cut();
            printer.PrintConfigPage();
            return 3;
        }
    } else if (first == '^' && name == "XZ") {
        // Has to come before the height is measured, so that a last field without its ^FS is drawn
        // and counted.
        finishField(printer);
        inLabel_ = false;
        if (labelLength_ > 0) {
            label_.heightDots = labelLength_;
        } else { // no ^LL: the label ends below its lowest field
            int bottom = 0;
            for (const JobText& text : std::as_const(label_.texts))
                bottom = std::max(bottom, text.Bounds().bottom() + 1);
            for (const JobImage& image : std::as_const(label_.images))
                bottom = std::max(bottom, image.y + image.Height());
            for (const JobBox& box : std::as_const(label_.boxes))
                bottom = std::max(bottom, box.rect.bottom() + 1);
            // Leaves 16 dots below the lowest field, so one ending at 200 gives 216, and at least
            // 80 in all. The inner max keeps the upper bound from falling below 80, since
            // std::clamp needs its bounds in order.
            label_.heightDots = std::clamp(bottom + 16, 80, std::max(80, printer.Limits().paperLengthDots));
        }
        // An empty format (^XA^XZ) prints no label.
        if (!label_.IsBlank())
            printer.PrintLabel(label_);
        label_ = {};
        return 3;
    }
    // Must be tried before the search for the next caret, because binary picture data may hold
    // carets that would cut the command short.
    if (inLabel_ && first == '^' && name == "GF") {
        const int used = stepBinaryGraphic(in, context);
        if (used != -1)
            return used;
    }

    // Parameters run to the next command prefix; field data only to the next caret.
    const bool fieldData = (first == '^' && name == "FD");
    qsizetype end = 1;
    while (end < in.size() && in[end] != '^' && (fieldData || in[end] != '~'))
        ++end;
    // Only the next prefix shows that a command is complete, so one at the end of the input waits
    // until more arrives.
    if (end == in.size())
        return NeedMore;
    // Outside a label, settings such as ^CF or ^BY are kept raw but change nothing.
    if (!inLabel_) {
        printer.KeepRaw(in.first(end));
        return static_cast<int>(end);
    }
    // ^A takes its font name in place of a second command letter. A command cut short by
    // the next prefix ("^0^FS") has no parameters.
    const auto parameters = [&](qsizetype from) {
        return in.sliced(std::min(from, end), end - std::min(from, end));
    };
    // "^A0N,30,20" is passed on as command A with "0N,30,20": the font letter becomes the first
    // character of the parameters. ^A@ keeps its two-letter name, for which command() has no case.
    if (first == '^' && name[0] == 'A' && name != "A@")
        command("A", withoutLineBreaks(parameters(2)), context);
    else if (fieldData)
        command(name, parameters(3).toByteArray(), context);
    else
        command(name, withoutLineBreaks(parameters(3)), context);
    return static_cast<int>(end);
}

// ^GFB and ^GFC: a binary graphic of b bytes follows its four parameters; carets in
// it are data. -1 when the graphic is of another format.
int ZplInterpreter::stepBinaryGraphic(QByteArrayView in, SessionContext& context)
{
    qsizetype pos = 3;
    QList<QByteArray> parameters;
    while (parameters.size() < 4) {
        // Waits for the four commas, but after more than 64 bytes without one this is no binary
        // header, and the normal path takes the command.
        const qsizetype comma = in.indexOf(',', pos);
        if (comma < 0)
            return in.size() - pos > 64 ? -1 : NeedMore;
        parameters << in.sliced(pos, comma - pos).toByteArray().trimmed();
        pos = comma + 1;
    }
    const QByteArray format = parameters[0].toUpper();
    if (format != "B" && format != "C")
        return -1;
    const int byteCount = dots(parameters[1], 0, 0, MaxGraphicBytes);
    const int total = dots(parameters[2], 0, 0, MaxGraphicBytes);
    // At least 1, so the division into rows below cannot be by zero.
    const int rowBytes = dots(parameters[3], 1, 1, MaxLabelWidth / 8);
    // Owned by both callbacks together, because the data may arrive long after this method has
    // returned.
    auto data = std::make_shared<QByteArray>();
    context.ReceiveData(
        byteCount, [data](QByteArrayView piece) { data->append(piece); },
        [this, data, total, rowBytes] {
            // Rounds down, so an incomplete last row is not drawn.
            const int rows = total / rowBytes;
            if (rows > 0)
                addGraphic(Bitmaps::FromRows(*data, rowBytes, rows));
        });
    // Counts the header only, up to and including the fourth comma; the picture's bytes go through
    // ReceiveData.
    return static_cast<int>(pos);
}

// Carries out one command inside a label. Most cases only store a setting that finishField uses
// later, so within a field the order of font, data and block commands is free.
void ZplInterpreter::command(const QByteArray& name, const QByteArray& parameters, SessionContext& context)
{
    VirtualPrinter& printer = context.Printer();
    const QList<QByteArray> values = parameters.split(',');
    // value() gives an empty array past the end of the list, so a missing parameter and an empty
    // one both lead to the fallback.
    const auto value = [&](int i) { return values.value(i).trimmed(); };
    const auto number = [&](int i, int fallback, int low = 0, int high = MaxDots) {
        return dots(value(i), fallback, low, high);
    };
    if (name == "FO" || name == "FT") {
        // The home is added now, so a ^LH affects only the origins set after it.
        fieldX_ = homeX_ + number(0, 0);
        fieldY_ = homeY_ + number(1, 0);
        baseline_ = (name == "FT");
    } else if (name == "A") {
        // ^Afo,h,w: font name and orientation, height, width.
        const ZplFont* font =
            findFont(static_cast<char>(std::toupper(parameters.isEmpty() ? '0' : parameters[0])));
        const QList<QByteArray> sizes = parameters.mid(1).split(',');
        rotation_ = orientation(sizes.value(0).trimmed(), -1);
        const int base = font ? font->height : 15;
        // Zero stands for a missing height here and is replaced by the font's own.
        fontHeight_ = dots(sizes.value(1).trimmed(), 0, 0, Dots::MaxCell);
        if (fontHeight_ <= 0)
            fontHeight_ = base;
        const int width = dots(sizes.value(2).trimmed(), 0, 0, Dots::MaxCell);
        // Font 0 scales its own proportional glyphs: without a width they keep their shape.
        fontProportional_ = font && font->name == '0';
        // Example: "^ABN,22" uses font B of 11 x 7, so the width passed to Dots::Cell is 7 * 22 /
        // 11 = 14.
        fontWidth_ = width > 0 ? width
                     : fontProportional_
                         ? fontHeight_
                         : Dots::Cell(font ? font->width * fontHeight_ / double(base) : fontHeight_ * 0.6);
        // Of ^A and a barcode command in the same field, the later one decides how the data is
        // drawn.
        kind_ = FieldKind::Text;
    } else if (name == "CF") {
        const ZplFont* font =
            findFont(static_cast<char>(std::toupper(parameters.isEmpty() ? '0' : parameters[0])));
        defaultHeight_ = number(1, font ? font->height : 15, 1, Dots::MaxCell);
        defaultProportional_ = font && font->name == '0';
        // A missing width is worked out again from the new font and height; the earlier default
        // width is not carried over.
        defaultWidth_ = number(2,
                               defaultProportional_
                                   ? defaultHeight_
                                   : Dots::Cell(font ? font->width * defaultHeight_ / double(font->height)
                                                     : defaultHeight_ * 0.6),
                               1, Dots::MaxCell);
    } else if (name == "FW") {
        defaultRotation_ = orientation(value(0), defaultRotation_);
    } else if (name == "FD") {
        // Only stored: a ^FR, ^FH or ^FB may still follow before ^FS. A second ^FD in the field
        // replaces the first.
        data_ = parameters;
        haveData_ = true;
    } else if (name == "FH") {
        hexIndicator_ = value(0).isEmpty() ? '_' : value(0)[0];
    } else if (name == "FR") {
        reverse_ = true;
    } else if (name == "FB") {
        blockWidth_ = number(0, 0);
        blockLines_ = number(1, 1, 1, 9999);
        blockSpacing_ = number(2, 0, -9999, 9999);
        blockJustify_ = value(3).isEmpty() ? 'L' : static_cast<char>(std::toupper(value(3)[0]));
    } else if (name == "FS") {
        finishField(printer);
    } else if (name == "BY") {
        // Each missing value keeps its present setting. The values are read when the symbol is
        // drawn, so a ^BY between the barcode command and ^FS still counts.
        moduleWidth_ = number(0, moduleWidth_, 1, 10);
        bool ok = false;
        const double ratio = value(1).toDouble(&ok);
        if (ok)
            wideRatio_ = std::clamp(ratio, 2.0, 3.0);
        barHeight_ = number(2, barHeight_, 1, MaxDots);
    } else if (name.startsWith('B') && name.size() == 2 && QByteArrayView("C3EQ7X2AU89K").contains(name[1])) {
        // Type letters outside the list above do not get here, and such a field's data is printed
        // as text.
        kind_ = FieldKind::Barcode;
        barcodeType_ = name;
        barcodeParameters_ = values;
        rotation_ = orientation(value(0), -1);
    } else if (name == "GB") {
        // The thickness is read first because neither side may be smaller than it.
        const int thickness = number(2, 1, 1, MaxDots);
        const int width = std::max(thickness, number(0, 1));
        const int height = std::max(thickness, number(1, 1));
        JobBox box;
        box.rect = QRect(0, 0, width, height);
        // A thickness of 0 means filled. "^GB200,0,3" gets a height of 3, no more than its
        // thickness, and so becomes a solid line.
        box.thickness = (width <= thickness || height <= thickness) ? 0 : thickness;
        box.rect.moveTo(origin(height));
        // The box is added at once, without waiting for ^FS, so a ^FR has to come before it to
        // take effect.
        box.invert = reverse_;
        label_.Add(box);
    } else if (name == "GC" || name == "GE" || name == "GD") {
        // ^GCd,t: circle; ^GEw,h,t: ellipse; ^GDw,h,t,c,o: diagonal line, R rising (/)
        // or L falling (\\). A ring as thick as half its size is filled.
        const bool circle = name == "GC";
        // A circle has one size, so its thickness is the second parameter rather than the third.
        // Its diameter is at least 3 dots.
        const int thickness = number(circle ? 1 : 2, 1, 1, MaxDots);
        const int width = std::max(circle ? 3 : thickness, number(0, circle ? 3 : thickness, 1, MaxDots));
        const int height = circle ? width : std::max(thickness, number(1, thickness, 1, MaxDots));
        JobBox shape;
        shape.rect = QRect(0, 0, width, height);
        if (name == "GD") {
            shape.shape =
                value(4).trimmed().toUpper() == "L" ? JobBox::Shape::FallingLine : JobBox::Shape::RisingLine;
            shape.thickness = thickness;
        } else {
            shape.shape = JobBox::Shape::Ellipse;
            // Example: "^GC50,25" has 25 * 2 >= 50 and is drawn filled.
            shape.thickness = thickness * 2 >= std::min(width, height) ? 0 : thickness;
        }
        shape.rect.moveTo(origin(height));
        shape.invert = reverse_;
        label_.Add(shape);
    } else if (name == "GF") {
        // ^GFA,b,c,d,data: ASCII hexadecimal (or :B64:/:Z64:) graphic.
        const int total = number(2, 0, 0, MaxGraphicBytes);
        const int rowBytes = number(3, 1, 1, MaxLabelWidth / 8);
        // The data may hold commas itself, as marks that fill a row, so it is cut from the whole
        // parameter text and not taken from the split values. In "A,8,8,1,FF00" it starts at index
        // 8.
        const qsizetype dataAt = [&] {
            qsizetype pos = 0;
            for (int i = 0; i < 4 && pos >= 0; ++i)
                pos = parameters.indexOf(',', pos) + 1;
            return pos;
        }();
        if (value(0).toUpper() == "A" && dataAt > 0 && total > 0) {
            bool ok = false;
            const QByteArray bytes = graphicBytes(parameters.mid(dataAt), total, rowBytes, &ok);
            // The height follows the bytes really decoded: 10 bytes in rows of 4 give 2 rows, and
            // the remaining 2 bytes are left out. Less than one row draws nothing.
            if (ok && bytes.size() >= rowBytes)
                addGraphic(Bitmaps::FromRows(bytes, rowBytes, static_cast<int>(bytes.size() / rowBytes)));
        }
    } else if (name == "PW") {
        label_.widthDots = number(0, label_.widthDots, 8, MaxLabelWidth);
    } else if (name == "LL") {
        // Zero leaves the length unset, and ^XZ then measures the fields.
        labelLength_ = std::min(number(0, 0), std::max(8, printer.Limits().paperLengthDots));
    } else if (name == "PQ") {
        label_.copies = number(0, 1, 1, 99999999);
    } else if (name == "LH") {
        homeX_ = number(0, 0);
        homeY_ = number(1, 0);
    } else if (name == "CI") {
        // 28 selects UTF-8. With any other number, field data is decoded by the printer's own code
        // page.
        utf8_ = number(0, 0) == 28;
    }
    // Everything else (print rate, media settings, comments) leaves nothing to show.
}

// With ^FT at y = 100, a field 30 high starts at 70; one higher than its baseline starts at 0.
// Turned fields pass a height of 0 and so start at the given point.
QPoint ZplInterpreter::origin(int height) const
{
    // ^FT places the field by its baseline: an upright field stands on it.
    return QPoint(fieldX_, baseline_ ? std::max(0, fieldY_ - height) : fieldY_);
}

void ZplInterpreter::addGraphic(const QImage& picture)
{
    if (picture.isNull())
        return;
    JobImage image;
    image.bitmap = picture;
    const QPoint at = origin(picture.height());
    image.x = at.x();
    image.y = at.y();
    image.invert = reverse_;
    label_.Add(image);
}

// Lays the text out upright in a field of width x height, then turns each line's place within that
// field. One JobText is added per line that is not empty.
void ZplInterpreter::addText(const QString& text, VirtualPrinter&)
{
    const int rotation = rotation_ >= 0 ? rotation_ : defaultRotation_;
    JobText cell;
    cell.charHeight = fontHeight_ > 0 ? fontHeight_ : defaultHeight_;
    cell.charWidth = fontWidth_ > 0 ? fontWidth_ : defaultWidth_;
    cell.invert = reverse_;
    // Has to follow the same source as the size: the field's ^A when it set a height, otherwise
    // the ^CF default.
    const bool proportional = fontHeight_ > 0 ? fontProportional_ : defaultProportional_;
    const auto length = [&](const QString& line) {
        return proportional ? ProportionalLength(line, cell.charWidth, cell.charHeight)
                            : TextColumns(line) * cell.charWidth;
    };
    QStringList lines;
    int width = 0;
    if (blockWidth_ > 0) {
        // ^FB: words wrapped at the block's width, at most its number of lines; \& breaks a line.
        if (proportional) {
            // Measured in 1/64 dot, so that the characters' fractional advances add up.
            lines = WrapWords(text, qint64(blockWidth_) * 64, QStringLiteral("\\&"), [&](QChar c) {
                return qint64(std::ceil(ProportionalAdvance(c, cell.charWidth, cell.charHeight) * 64));
            });
        } else {
            // Fixed-width fonts wrap by columns: a block of 400 dots with cells of 12 holds 33.
            lines = WrapWords(text, blockWidth_ / std::max(1, cell.charWidth), QStringLiteral("\\&"));
        }
        while (lines.size() > blockLines_)
            lines.removeLast();
        width = blockWidth_;
    } else {
        lines << text;
        width = length(text);
    }
    // The spacing stands between lines, not after the last: 3 lines of 30 with 5 between them are
    // 35 * 3 - 5 = 100 high. A negative spacing could bring this to zero or less, hence the
    // minimum of 1.
    const int lineAdvance = cell.charHeight + blockSpacing_;
    const int height = std::max(1, lineAdvance * static_cast<int>(lines.size()) - blockSpacing_);
    const QPoint at = origin(rotation == 0 ? height : 0);
    for (int i = 0; i < lines.size(); ++i) {
        // An empty line prints nothing but keeps its place, since the position below comes from
        // the line's index.
        if (lines[i].isEmpty())
            continue;
        JobText run = cell;
        run.text = lines[i];
        const int used = length(run.text);
        if (proportional)
            run.length = std::max(1, used);
        const int x = blockWidth_ > 0 && blockJustify_ == 'C'   ? (width - used) / 2
                      : blockWidth_ > 0 && blockJustify_ == 'R' ? width - used
                                                                : 0;
        // Upright in the field, then turned with it about the field origin.
        const QRect upright(x, i * lineAdvance, used, cell.charHeight);
        const QRect placed = turned(upright, width, height, rotation);
        run.rotation = rotation;
        switch (rotation) {
        case 90:
            run.x = at.x() + placed.x() + cell.charHeight;
            run.y = at.y() + placed.y();
            break;
        case 180:
            run.x = at.x() + placed.x() + used;
            run.y = at.y() + placed.y() + cell.charHeight;
            break;
        case 270:
            run.x = at.x() + placed.x();
            run.y = at.y() + placed.y() + used;
            break;
        default:
            run.x = at.x() + placed.x();
            run.y = at.y() + placed.y();
            break;
        }
        label_.Add(run);
    }
}

// Builds the symbol and its text line in upright field coordinates, then turns both within the
// same field so that they stay together. Data that gives no valid symbol draws nothing, not even
// the text.
void ZplInterpreter::addBarcode(const QByteArray& rawData, VirtualPrinter& printer)
{
    using S = Barcodes::Symbology;
    const QList<QByteArray>& p = barcodeParameters_;
    const auto parameter = [&](int i) { return p.value(i).trimmed(); };
    // An empty parameter takes the fallback; anything other than Y counts as no.
    const auto yes = [&](int i, bool fallback) {
        const QByteArray v = parameter(i).toUpper();
        return v.isEmpty() ? fallback : v == "Y";
    };
    const int rotation = rotation_ >= 0 ? rotation_ : defaultRotation_;
    const char type = barcodeType_[1];
    JobImage symbolImage;
    QList<JobText> texts;
    int width = 0;
    int height = 0;
    QByteArray data = rawData;
    if (type == 'Q' || type == '7' || type == 'X') {
        Barcodes::Symbol symbol;
        if (type == 'Q') {
            // ^BQo,model,magnification: data "QA,text": error level, input mode, comma.
            int level = 2;
            // Only a comma at index 1 to 3 ends a prefix; a later one belongs to the text.
            // "HM,N123" gives level 4, and since M asks for manual mode, the mode letter N is
            // dropped too, leaving "123". Without a prefix all the data is encoded at level 2.
            const qsizetype comma = data.indexOf(',');
            if (comma >= 1 && comma <= 3) {
                const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(data[0])));
                level = l == 'L' ? 1 : l == 'Q' ? 3 : l == 'H' ? 4 : 2;
                const bool manual = comma >= 2 && std::toupper(static_cast<unsigned char>(data[1])) == 'M';
                data = data.mid(comma + 1 + (manual ? 1 : 0));
            }
            symbol = Barcodes::Matrix(S::Qr, data, level);
            symbolImage.scaleX = symbolImage.scaleY = dots(parameter(2), 2, 1, 10);
            symbolImage.symbology = Barcodes::Name(S::Qr);
        } else if (type == '7') {
            // ^B7o,h,s,c: row height, security level, columns; module width from ^BY.
            symbol =
                Barcodes::Matrix(S::Pdf417, data, dots(parameter(2), -1, 0, 8), dots(parameter(3), 0, 0, 30));
            symbolImage.scaleX = moduleWidth_;
            // Without a row height, each row is three modules high.
            symbolImage.scaleY = dots(parameter(1), moduleWidth_ * 3, 1, 255);
            symbolImage.symbology = Barcodes::Name(S::Pdf417);
        } else {
            // ^BXo,h: module size in dots.
            symbol = Barcodes::Matrix(S::DataMatrix, data);
            symbolImage.scaleX = symbolImage.scaleY = dots(parameter(1), moduleWidth_, 1, 100);
            symbolImage.symbology = Barcodes::Name(S::DataMatrix);
        }
        if (!symbol.IsValid())
            return;
        symbolImage.bitmap = symbol.bitmap;
        width = symbolImage.Width();
        height = symbolImage.Height();
    } else {
        S symbology = S::Code128;
        // Positions of the bar height, the text line switch and the text-above switch. Code 39 and
        // Codabar have one more parameter ahead of the height, which moves all three by one.
        int heightAt = 1;
        int lineAt = 2;
        int aboveAt = 3;
        switch (type) {
        case 'C':
            symbology = S::Code128;
            // Invocation codes: >9, >:, >; start code sets; >< is a '>' of the data.
            data.replace("><", "\x01");
            // "><" was set aside first so that its '>' cannot join the next character: "><9" has
            // to end as ">9" and not vanish as a code. The marker is turned back only after the
            // codes are gone.
            for (const char* code : {">9", ">:", ">;", ">5", ">6", ">7", ">8"})
                data.replace(code, "");
            data.replace('\x01', '>');
            break;
        case '3':
            symbology = S::Code39;
            heightAt = 2;
            lineAt = 3;
            aboveAt = 4;
            break;
        case 'E':
            symbology = S::Ean13;
            break;
        case '8':
            symbology = S::Ean8;
            break;
        case 'U':
            symbology = S::UpcA;
            break;
        case '9':
            symbology = S::UpcE;
            break;
        case '2':
            symbology = S::Itf;
            break;
        case 'A':
            symbology = S::Code93;
            break;
        case 'K':
            symbology = S::Codabar;
            heightAt = 2;
            lineAt = 3;
            aboveAt = 4;
            break;
        default:
            break;
        }
        const Barcodes::Symbol symbol = Barcodes::Linear(symbology, data, moduleWidth_, wideRatio_);
        if (!symbol.IsValid())
            return;
        symbolImage.bitmap = symbol.bitmap;
        // Only the height is scaled here, as the module width already went into the bitmap through
        // Barcodes::Linear.
        symbolImage.scaleY = dots(parameter(heightAt), barHeight_, 1, MaxDots);
        symbolImage.symbology = Barcodes::Name(symbology);
        width = symbolImage.Width();
        height = symbolImage.Height();
        if (yes(lineAt, true)) {
            JobText line;
            // The text grows with the bars: a module of 2 dots gives characters 18 high and 9
            // wide.
            line.charHeight = std::clamp(moduleWidth_ * 9, 10, 60);
            line.charWidth = std::max(5, line.charHeight / 2);
            line.text = symbol.text;
            const int textWidth = TextColumns(line.text) * line.charWidth;
            line.x = (width - textWidth) / 2;
            // With the text above, the symbol moves down by the text's height and a gap of 2 dots.
            if (yes(aboveAt, false)) {
                line.y = 0;
                symbolImage.y = line.charHeight + 2;
            } else {
                line.y = height + 2;
            }
            // The field grows by the text line in either case. This must happen before anything is
            // turned, because turned() measures from the field's full size.
            height += line.charHeight + 2;
            texts << line;
        }
    }
    symbolImage.data = QString::fromLatin1(data);
    symbolImage.invert = reverse_;
    // Uses the height of the bars alone, so under ^FT the bars stand on the baseline and a text
    // line below them hangs under it.
    const QPoint at = origin(rotation == 0 ? symbolImage.Height() : 0);
    const QRect placed =
        turned(QRect(symbolImage.x, symbolImage.y, symbolImage.Width(), symbolImage.Height()), width, height,
               rotation);
    symbolImage.rotation = rotation;
    symbolImage.x = at.x() + placed.x();
    symbolImage.y = at.y() + placed.y();
    label_.Add(symbolImage);
    for (JobText text : texts) {
        const int used = TextColumns(text.text) * text.charWidth;
        // The texts turn in the same field as the symbol but are placed by their turned top left
        // corner, as in addText. QRect's right() and bottom() lie one dot inside the edge, hence
        // the + 1.
        const QRect r = turned(QRect(text.x, text.y, used, text.charHeight), width, height, rotation);
        text.rotation = rotation;
        text.invert = reverse_;
        text.x = at.x() + (rotation == 90 ? r.right() + 1 : rotation == 180 ? r.right() + 1 : r.x());
        text.y = at.y() + (rotation == 180 ? r.bottom() + 1 : rotation == 270 ? r.bottom() + 1 : r.y());
        label_.Add(text);
    }
    Q_UNUSED(printer);
}

void ZplInterpreter::finishField(VirtualPrinter& printer)
{
    if (haveData_ && !data_.isEmpty()) {
        // Escapes are resolved on the bytes before any decoding, because one character may need
        // several: "_C3_A9" is a single letter in UTF-8. Empty data draws nothing, but the field
        // is still reset.
        const QByteArray data = unescaped(data_, hexIndicator_);
        if (kind_ == FieldKind::Barcode)
            addBarcode(data, printer);
        else
            addText(utf8_ ? QString::fromUtf8(data) : printer.Decode(data), printer);
    }
    resetField();
}

// Zero sizes and a rotation of -1 mean "not set", so the next field takes the defaults. The field
// origin is not reset: a field without its own ^FO or ^FT starts where the last one did.
void ZplInterpreter::resetField()
{
    haveData_ = false;
    data_.clear();
    fontHeight_ = fontWidth_ = 0;
    fontProportional_ = false;
    rotation_ = -1;
    reverse_ = false;
    hexIndicator_ = 0;
    blockWidth_ = 0;
    blockLines_ = 1;
    blockSpacing_ = 0;
    blockJustify_ = 'L';
    kind_ = FieldKind::Text;
    barcodeType_.clear();
    barcodeParameters_.clear();
}

// A label still waiting for its ^XZ is dropped and not printed. The lasting defaults stay as they
// are.
void ZplInterpreter::End(SessionContext&)
{
    inLabel_ = false;
    label_ = {};
}

} // namespace vprinter
