/*
 * Interprets a TSPL byte stream: label elements gather in one label that PRINT sends to the
 * printer. Step looks first at the mode, since bytes of a file or program being downloaded must
 * not be read as commands, then at the commands that are not plain lines (queries, the block
 * write, BITMAP and DOWNLOAD), and hands the others to execute as complete lines. RUN feeds the
 * lines of a stored program through execute again, one level deeper and within a budget shared by
 * nested runs. The label and its size outlast PRINT, so a second PRINT repeats the same label.
 */
#include "TsplInterpreter.h"

#include "Barcodes.h"
#include "Bitmaps.h"
#include "PrinterStatus.h"
#include "ReceiptComposer.h"
#include "TextCommand.h"
#include "VirtualPrinter.h"

#include <QSet>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace vprinter {
namespace {

using namespace TextCommand;

// Widths and heights are for a multiplier of 1; textCell scales them.
struct TsplFont {
    const char* name;
    int width;
    int height;
};

// The printers' built-in bitmap fonts and their cell sizes in dots.
constexpr TsplFont fonts[] = {
    {"1", 8, 12},  {"2", 12, 20}, {"3", 16, 24},         {"4", 24, 32},         {"5", 32, 48}, {"6", 14, 19},
    {"7", 21, 27}, {"8", 14, 25}, {"TSS24.BF2", 24, 24}, {"TST24.BF2", 24, 24}, {"K", 24, 24},
};

// Label settings the printers take without anything to show for them here.
const QSet<QByteArray>& settingCommands()
{
    // These names count as understood, so their lines are not kept as raw bytes, and nothing else
    // is done with them.
    static const QSet<QByteArray> names{
        "GAP", "BLINE", "OFFSET",         "SPEED",    "DENSITY", "DIRECTION", "REFERENCE", "SHIFT",
        "SET", "HOME",  "FEED",           "BACKFEED", "BACKUP",  "FORMFEED",  "SOUND",     "LIMITFEED",
        "CUT", "EOJ",   "INITIALPRINTER", "DELAY",    "ERASE",   "CLEAR"};
    return names;
}

// Gives the printer's own table number for a name, or -1 for an unknown one, which CODEPAGE then
// ignores without changing the table in use.
int codePageOfTspl(const QByteArray& name)
{
    static const QHash<QByteArray, int> numbers{
        {"437", 0},   {"850", 2},   {"852", 18},  {"860", 3},   {"863", 4},   {"865", 5},
        {"857", 13},  {"737", 14},  {"866", 17},  {"1250", 45}, {"1251", 46}, {"1252", 16},
        {"1253", 47}, {"1254", 48}, {"1255", 49}, {"1256", 50}, {"1257", 51}, {"1258", 52},
    };
    return numbers.value(name.trimmed(), -1);
}

// The name the CODEPAGE command gives a table, for the code page query; the number of
// a table these printers have no name for.
QByteArray tsplCodePageName(int number)
{
    // Searches by number through the same table CODEPAGE uses, so that the two cannot disagree: 16
    // gives "1252", while 1 has no name here and gives "1". A name added to codePageOfTspl has to
    // be added to this list too.
    for (const char* name : {"437", "850", "852", "860", "863", "865", "857", "737", "866", "1250", "1251",
                             "1252", "1253", "1254", "1255", "1256", "1257", "1258"}) {
        if (codePageOfTspl(name) == number)
            return name;
    }
    return QByteArray::number(number);
}

// The answer to a ~! query (the letter after it), from the printer's state; empty for
// a letter the printer does not answer.
QByteArray queryAnswer(char letter, const VirtualPrinter& printer)
{
    const PrinterState& state = printer.State();
    switch (letter) {
    case 'T': // model name
        return PrinterStatus::TsplModelName(printer);
    case 'I': // code page in use and country code
        return tsplCodePageName(state.codePage) + ",001\r";
    case 'F': { // the stored files, flash first, each name ended by CR; EOF ends the list
        QByteArray list;
        for (const bool flash : {true, false}) {
            for (const StoredFile& file : state.files) {
                if (file.flash == flash)
                    list += file.name.toLatin1() + '\r';
            }
        }
        return list + '\x1a';
    }
    case '@': // printed distance in kilometres, one decimal
        // At 8 dots per millimetre a kilometre is 8,000,000 dot lines, so 12,000,000 lines answer
        // "1.5".
        return QByteArray::number(state.printedDotLines / 8'000'000.0, 'f', 1) + '\r';
    case 'A': // free bytes of both memories, as the file list's space answer gives them
        // Widened before adding, so that the sum is formed in 64 bits.
        return QByteArray::number(qint64(state.FreeBytes(true)) + state.FreeBytes(false)) + '\r';
    case 'C': // no real-time clock
        return "0\r";
    default:
        return {};
    }
}

// Compares only as many bytes as both have, so input that is still a mere beginning of the word
// matches as well: "BI" matches BITMAP. The caller therefore has to check the length before it
// reads past the word.
bool startsWithUpper(QByteArrayView in, QByteArrayView word)
{
    const qsizetype n = std::min(in.size(), word.size());
    return in.first(n).toByteArray().toUpper() == word.first(n);
}

// The widest label the printers take and the largest multiplier of a bitmap font.
constexpr int MaxLabelWidth = 2048;
constexpr double MaxMultiplier = 10.0;

// Splits "a,b,"c,d",e" at the commas outside quotes, each piece trimmed.
QList<QByteArray> fields(const QByteArray& arguments)
{
    // Quotes stay in the pieces and are removed later by Unquoted. After an unclosed quote the
    // remaining commas no longer split, so the rest of the line becomes one piece. Empty arguments
    // give one empty piece, so the result always has a last element.
    QList<QByteArray> pieces;
    QByteArray piece;
    bool quoted = false;
    for (char c : arguments) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            pieces << piece.trimmed();
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    pieces << piece.trimmed();
    return pieces;
}

struct TsplBarcodeKind {
    const char* name;
    Barcodes::Symbology symbology;
};

// Variants of a type share one symbology: 128, 128M and EAN128 are all drawn as Code 128, and the
// variant has no further effect.
constexpr TsplBarcodeKind barcodeKinds[] = {
    {"128", Barcodes::Symbology::Code128},    {"128M", Barcodes::Symbology::Code128},
    {"EAN128", Barcodes::Symbology::Code128}, {"39", Barcodes::Symbology::Code39},
    {"39C", Barcodes::Symbology::Code39},     {"39S", Barcodes::Symbology::Code39},
    {"93", Barcodes::Symbology::Code93},      {"EAN13", Barcodes::Symbology::Ean13},
    {"EAN8", Barcodes::Symbology::Ean8},      {"UPCA", Barcodes::Symbology::UpcA},
    {"UPCE", Barcodes::Symbology::UpcE},      {"25", Barcodes::Symbology::Itf},
    {"25C", Barcodes::Symbology::Itf},        {"ITF14", Barcodes::Symbology::Itf},
    {"CODA", Barcodes::Symbology::Codabar},
};

// Brings any angle into 0 to 359 first, because % keeps the sign in C++: -90 becomes 270 and 450
// becomes 90. Angles that are not quarter turns count as upright, so 45 gives 0.
int rotationOf(int degrees)
{
    const int r = ((degrees % 360) + 360) % 360;
    return (r == 90 || r == 180 || r == 270) ? r : 0;
}

// Places an element drawn upright with its top left corner at (x, y), turned by the
// rotation about that corner, as TSPL and CPCL turn them.
void turnAbout(JobImage& image, int x, int y)
{
    // At 90 degrees the element ends up left of and below its corner, at 180 left and above, at
    // 270 right and above. With Width() at 100 and a corner at x = 300, a turn by 90 places the
    // image at x = 200. Bitmap, scale and rotation must be set before the call, since the position
    // is worked out from them.
    switch (image.rotation) {
    case 90:
        image.x = x - image.Width();
        image.y = y;
        break;
    case 180:
        image.x = x - image.Width();
        image.y = y - image.Height();
        break;
    case 270:
        image.x = x;
        image.y = y - image.Height();
        break;
    default:
        image.x = x;
        image.y = y;
        break;
    }
}

} // namespace

// Gives a label that was never sized the printer's full width and a height of 30 mm (240 dots). It
// acts once; later calls keep what SIZE has set. Commands that draw or print call it first, so a
// stream without SIZE still has a label.
void TsplInterpreter::ensureLabel(const VirtualPrinter& printer)
{
    if (!sized_) {
        widthDots_ = printer.Family().printWidthDots;
        heightDots_ = 30 * 8;
        sized_ = true;
    }
}

// Returns the bytes used, or NeedMore with the input untouched, in which case the same bytes are
// looked at again once more have arrived. In command mode it reads in[0], so the input must not be
// empty.
int TsplInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    if (mode_ == Mode::FileData) {
        // Counted by length alone: the file may hold line ends, quotes or whole commands. Bytes
        // beyond the announced size stay in the input as the next command.
        const qsizetype take = std::min(remaining_, in.size());
        download_.data.append(in.first(take));
        remaining_ -= take;
        if (remaining_ == 0)
            finishDownload(context);
        return static_cast<int>(take);
    }
    if (mode_ == Mode::Program) {
        const qsizetype end = LineEnd(in);
        if (end < 0)
            return NeedMore;
        // The line end is stored with the line, so the program is kept as it was sent; only the
        // comparison with EOP ignores blanks and case.
        const QByteArrayView line = in.first(end + 1);
        if (Trimmed(line).toUpper() == "EOP")
            finishDownload(context);
        else
            download_.data.append(line);
        return static_cast<int>(end + 1);
    }

    const char first = in[0];
    // Skipped one byte at a time, so line ends left over after binary data or a query do not reach
    // the command parser.
    if (first == '\r' || first == '\n' || first == ' ' || first == '\t' || first == '\0')
        return 1;
    // ~! and one letter asks the printer something (model name, code page, files...); the
    // queries are taken without a line end.
    if (in.size() < 3 && QByteArrayView("~!").startsWith(in))
        return NeedMore;
    if (in.startsWith("~!")) {
        const QByteArray answer = queryAnswer(in[2], context.Printer());
        // A query without an answer falls through and is treated as an ordinary line, which ends
        // up among the raw bytes.
        if (!answer.isEmpty()) {
            context.Answer(answer);
            return 3;
        }
    }
    // The block write command ends with a blank, and the block follows at once.
    const QByteArrayView blockWrite("ZZZCW ");
    // A partial match has to wait: read as a line, the start of this command would swallow bytes
    // of the block behind it.
    if (in.size() < blockWrite.size() && blockWrite.startsWith(in))
        return NeedMore;
    if (in.startsWith(blockWrite)) {
        context.ExpectBlock();
        return static_cast<int>(blockWrite.size());
    }
    if (startsWithUpper(in, "BITMAP")) {
        // One byte beyond the word is wanted, because the match above also holds for a shorter
        // beginning such as "B".
        if (in.size() < 7)
            return NeedMore;
        // A negative result means that the text is not a picture after all; it then goes on to the
        // line handling below. 0 is NeedMore and is returned like a byte count.
        const int used = stepBitmap(in, context);
        if (used >= 0)
            return used;
    }
    if (startsWithUpper(in, "DOWNLOAD")) {
        if (in.size() < 8)
            return NeedMore;
        const int used = stepDownload(in, context);
        if (used >= 0)
            return used;
    }
    const qsizetype end = LineEnd(in);
    if (end < 0) {
        if (in.size() > 64 * 1024) { // no line will come of it
            context.Printer().KeepRaw(in.toByteArray());
            return static_cast<int>(in.size());
        }
        return NeedMore;
    }
    // Depth 0 marks a line from the connection itself; lines of stored programs come with 1 or
    // more.
    execute(in.first(end + 1).toByteArray(), context, 0);
    return static_cast<int>(end + 1);
}

// DOWNLOAD [F,]"NAME",size,data   or   DOWNLOAD [F,]"NAME.BAS" <line end> program lines EOP.
// -1 when the text is no download command after all (it is then taken as a line).
int TsplInterpreter::stepDownload(QByteArrayView in, SessionContext& context)
{
    // Starts just behind the word DOWNLOAD. The header is parsed from the beginning on every call
    // until it is complete, and mode_ changes only then, so returning NeedMore halfway leaves the
    // interpreter in command mode.
    qsizetype pos = 8;
    const auto skipBlanks = [&] {
        while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\t'))
            ++pos;
    };
    skipBlanks();
    if (pos + 1 >= in.size())
        return NeedMore;
    bool flash = false;
    if (in[pos] != '"') {
        if (!std::isalpha(static_cast<unsigned char>(in[pos])) || in[pos + 1] != ',')
            return -1;
        // Any single letter before the comma is accepted as a memory designator, but only F
        // selects flash.
        flash = (in[pos] == 'F' || in[pos] == 'f');
        pos += 2;
        skipBlanks();
        if (pos >= in.size())
            return NeedMore;
        if (in[pos] != '"')
            return -1;
    }
    const qsizetype close = in.indexOf('"', pos + 1);
    // Gives up on a name that finds no closing quote within some 260 bytes, rather than holding
    // back the connection for good.
    if (close < 0)
        return in.size() - pos > 260 ? -1 : NeedMore;
    const QString name = QString::fromLatin1(in.sliced(pos + 1, close - pos - 1));
    pos = close + 1;
    skipBlanks();
    if (pos >= in.size())
        return NeedMore;
    download_ = StoredFile{name, flash, {}};
    if (in[pos] == ',') {
        // The size stands between two commas and the data starts right after the second: in
        // DOWNLOAD F,"A.BMP",500,... the next 500 bytes are the file, whatever they contain.
        const qsizetype comma = in.indexOf(',', pos + 1);
        if (comma < 0)
            return in.size() - pos > 16 ? -1 : NeedMore;
        bool ok = false;
        const qsizetype size = in.sliced(pos + 1, comma - pos - 1).toByteArray().trimmed().toLongLong(&ok);
        if (!ok || size < 0)
            return -1;
        // Skipping still uses up the announced bytes; otherwise the contents of the file would be
        // run as commands.
        if (size > (download_.flash ? PrinterState::FlashCapacity : PrinterState::DramCapacity)) {
            // More than the memory holds: the printer takes the data and keeps none of it.
            download_ = {};
            context.SkipData(size);
            return static_cast<int>(comma + 1);
        }
        mode_ = Mode::FileData;
        remaining_ = size;
        // An empty file is stored here, since no data byte will come to finish it.
        if (remaining_ == 0)
            finishDownload(context);
        return static_cast<int>(comma + 1);
    }
    // Without a size the program begins on the next line; whatever else stands on this one is
    // passed over.
    const qsizetype end = in.indexOf('\n', pos);
    if (end < 0)
        return NeedMore;
    mode_ = Mode::Program;
    return static_cast<int>(end + 1);
}

// Reached when the last announced byte or the EOP line has arrived. Clearing download_ afterwards
// keeps the contents from staying in memory twice.
void TsplInterpreter::finishDownload(SessionContext& context)
{
    mode_ = Mode::Commands;
    context.Printer().StoreFile(download_);
    download_ = {};
}

// A download cut off by the end of the connection is dropped and not stored in part. The label and
// its size are left as they are.
void TsplInterpreter::End(SessionContext&)
{
    mode_ = Mode::Commands;
    download_ = {};
    remaining_ = 0;
}

// Runs one complete line, from the connection (depth 0) or from a stored program. Only lines from
// the connection are kept as raw bytes when they are not understood; program lines fail silently.
void TsplInterpreter::execute(const QByteArray& original, SessionContext& context, int depth)
{
    const QByteArray line = Trimmed(original);
    if (line.isEmpty())
        return;
    VirtualPrinter& printer = context.Printer();
    QByteArray arguments;
    const QByteArray keyword = Keyword(line, &arguments);
    bool understood = true;
    if (keyword == "ZZZCR" && arguments.isEmpty()) {
        context.Answer(printer.BlockAnswer());
    } else if (keyword == "ZZZFILES" && (arguments == "F" || arguments == "N")) {
        context.Answer(printer.FileListAnswer(arguments == "F"));
    } else if (keyword == "ZZZFILESSIZE" && arguments.isEmpty()) {
        context.Answer(printer.FileSpaceAnswer());
    } else if (keyword == "SELFTEST") {
        printer.PrintConfigPage();
    } else if (keyword == "SIZE") {
        // "SIZE 60 mm,40 mm" gives 480 x 320 dots. split returns at least one piece, so parts[0]
        // exists even without arguments and then gives the minimum of 8. When the height is left
        // out the earlier one stays, which is why ensureLabel runs first.
        const QList<QByteArray> parts = arguments.split(',');
        ensureLabel(printer);
        widthDots_ = std::clamp(LengthInDots(parts[0]), 8, MaxLabelWidth);
        if (parts.size() > 1)
            heightDots_ =
                std::clamp(LengthInDots(parts[1]), 8, std::max(8, printer.Limits().paperLengthDots));
    } else if (keyword == "CLS") {
        ensureLabel(printer);
        // Only the drawn contents are replaced by those of an empty job; other fields of the label
        // and its size are kept.
        const PrintJob cleared;
        label_.texts = cleared.texts;
        label_.images = cleared.images;
        label_.boxes = cleared.boxes;
        label_.base = QImage();
    } else if (keyword == "TEXT") {
        ensureLabel(printer);
        understood = text(arguments, printer);
    } else if (keyword == "BAR" || keyword == "BOX") {
        const QList<int> n = Numbers(arguments);
        understood = n.size() >= 4;
        if (understood) {
            ensureLabel(printer);
            JobBox box;
            if (keyword == "BAR") {
                // BAR gives a corner with width and height, BOX two opposite corners. QRect counts
                // both corner points as inside, so BOX 10,10,110,60 is 101 dots wide and 51 high.
                box.rect = QRect(n[0], n[1], n[2], n[3]);
            } else {
                box.rect = QRect(QPoint(n[0], n[1]), QPoint(n[2], n[3]));
                box.thickness = std::max(1, n.value(4, 1));
            }
            label_.Add(box);
        }
    } else if (keyword == "REVERSE") {
        const QList<int> n = Numbers(arguments);
        understood = n.size() >= 4;
        if (understood) {
            ensureLabel(printer);
            // Negative sizes become 0, so the rectangle never extends to the other side of its
            // corner.
            label_.Add(JobBox{QRect(n[0], n[1], std::max(0, n[2]), std::max(0, n[3])), 0, true});
        }
    } else if (keyword == "BARCODE") {
        ensureLabel(printer);
        understood = barcode(arguments, printer);
    } else if (keyword == "QRCODE") {
        ensureLabel(printer);
        understood = qrCode(arguments);
    } else if (keyword == "BLOCK") {
        ensureLabel(printer);
        understood = block(arguments, printer);
    } else if (keyword == "PRINT") {
        const QList<int> n = Numbers(arguments);
        ensureLabel(printer);
        // Prints a copy, so language, size and number of copies do not stay behind in the label
        // that later commands go on drawing.
        PrintJob job = label_;
        job.language = Language::Tspl;
        job.widthDots = widthDots_;
        job.heightDots = heightDots_;
        // Sets times copies, as many as the printer would print.
        const qint64 copies = static_cast<qint64>(std::max(1, n.value(0, 1))) * std::max(1, n.value(1, 1));
        job.copies = static_cast<int>(std::min<qint64>(copies, std::numeric_limits<int>::max()));
        printer.PrintLabel(job);
    } else if (keyword == "KILL") {
        QByteArray rest;
        const bool flash = SplitMemory(arguments, &rest);
        printer.DeleteFiles(QString::fromLatin1(Unquoted(rest)), flash);
    } else if (keyword == "RUN") {
        // The budget is refilled only for a RUN from the connection. Programs started by programs
        // share what is left of it, so one that runs itself comes to an end.
        if (depth == 0) {
            runsLeft_ = MaxRunsPerCommand;
            linesLeft_ = MaxProgramLinesPerCommand;
        }
        run(QString::fromLatin1(Unquoted(arguments)), context, depth);
    } else if (keyword == "CODEPAGE") {
        const int number = codePageOfTspl(arguments);
        if (number >= 0)
            printer.SelectCodePage(number);
    } else {
        understood = settingCommands().contains(keyword);
    }
    if (!understood && depth == 0)
        printer.KeepRaw(original);
}

// TEXT x,y,"font",rotation,x-multiplication,y-multiplication,[alignment,]"content"
bool TsplInterpreter::text(const QByteArray& arguments, VirtualPrinter& printer)
{
    // The first six fields are cut off one by one instead of using fields(), because the content
    // may itself hold commas and quotes that must not split it.
    QList<QByteArray> head;
    qsizetype pos = 0;
    for (int i = 0; i < 6; ++i) {
        const qsizetype comma = arguments.indexOf(',', pos);
        if (comma < 0)
            return false;
        head << arguments.mid(pos, comma - pos).trimmed();
        pos = comma + 1;
    }
    QByteArray rest = arguments.mid(pos).trimmed();
    // The alignment is skipped and has no effect on where the text is placed.
    if (!rest.startsWith('"')) { // the optional alignment
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            return false;
        rest = rest.mid(comma + 1).trimmed();
    }
    // The content runs to the last quote of the line; quotes inside it stay as sent.
    if (rest.size() < 2 || !rest.startsWith('"') || !rest.endsWith('"'))
        return false;
    const QByteArray content = rest.mid(1, rest.size() - 2);

    JobText run = textCell(head[2], head[4], head[5]);
    run.x = Number(head[0]);
    run.y = Number(head[1]);
    run.rotation = rotationOf(Number(head[3]));
    run.text = printer.Decode(content);
    label_.Add(run);
    return true;
}

// The character cell of a font name and its multipliers: bitmap fonts 1 to 10
// times their cell, the scalable font ("0" and others) in points.
JobText TsplInterpreter::textCell(const QByteArray& fontName, const QByteArray& xText,
                                  const QByteArray& yText)
{
    // Font "3" with multipliers 2 and 2 gives a cell of 32 x 48 dots. Font "0" at 12 points gives
    // 12 x 203.2 / 72 = 33.87, rounded to 34 dots high, and 0.6 times that, rounded to 20, wide.
    // An unreadable multiplier parses as 0 and is raised to 1.
    const QByteArray font = Unquoted(fontName).toUpper();
    const double xMul = std::clamp(xText.toDouble(), 1.0, 1e6);
    const double yMul = std::clamp(yText.toDouble(), 1.0, 1e6);
    JobText run;
    for (const TsplFont& candidate : fonts) {
        if (font == candidate.name) {
            run.charWidth = Dots::Cell(candidate.width * std::min(xMul, MaxMultiplier));
            run.charHeight = Dots::Cell(candidate.height * std::min(yMul, MaxMultiplier));
            return run;
        }
    }
    run.charHeight = Dots::Cell(std::round(yMul * 203.2 / 72.0));
    run.charWidth = Dots::Cell(std::round(xMul * 203.2 / 72.0 * 0.6));
    return run;
}

// BARCODE x,y,"type",height,readable,rotation,narrow,wide,[alignment,]"content"
bool TsplInterpreter::barcode(const QByteArray& arguments, VirtualPrinter& printer)
{
    // Nine fields are the least without an alignment. The data is taken from the last field, so an
    // alignment before it is passed over.
    const QList<QByteArray> f = fields(arguments);
    if (f.size() < 9)
        return false;
    const QByteArray type = Unquoted(f[2]).toUpper();
    const TsplBarcodeKind* kind = nullptr;
    for (const TsplBarcodeKind& candidate : barcodeKinds) {
        if (type == candidate.name)
            kind = &candidate;
    }
    if (!kind)
        return false;
    const QByteArray data = Unquoted(f.last());
    // The wide bar is never thinner than the narrow one, so the ratio handed to Linear is at least
    // 1: narrow 2 and wide 5 give 2.5.
    const int narrow = std::clamp(Number(f[6]), 1, 32);
    const int wide = std::clamp(Number(f[7]), narrow, 96);
    const Barcodes::Symbol symbol =
        Barcodes::Linear(kind->symbology, data, narrow, static_cast<double>(wide) / narrow);
    if (!symbol.IsValid())
        return true; // the printer prints nothing for data the symbology cannot carry
    JobImage bars;
    bars.bitmap = symbol.bitmap;
    // The height comes from stretching the bitmap. Like the rotation, it has to be set before
    // turnAbout.
    bars.scaleY = std::clamp(Number(f[3]), 1, Dots::MaxCell);
    bars.rotation = rotationOf(Number(f[5]));
    bars.symbology = Barcodes::Name(kind->symbology);
    bars.data = QString::fromLatin1(data);
    const int x = Number(f[0]);
    const int y = Number(f[1]);
    turnAbout(bars, x, y);
    label_.Add(bars);
    const int readable = Number(f[4]);
    if (readable >= 1 && readable <= 3) {
        // The digits under the bars, left, centred or right, turned with them.
        JobText digits;
        digits.charWidth = 12;
        digits.charHeight = 20;
        digits.text = printer.Decode(data) == QString::fromLatin1(data) ? symbol.text : printer.Decode(data);
        const int barsLength = symbol.bitmap.width();
        // Measured before the rotation is set below, so it is the length of the digits along the
        // bars. With bars of 200 dots and digits of 120, centring starts them at 40 and right
        // alignment at 80.
        const int textLength = digits.Bounds().width();
        const int along =
            readable == 1 ? 0 : (readable == 2 ? (barsLength - textLength) / 2 : barsLength - textLength);
        const int across = bars.scaleY + 2;
        digits.rotation = bars.rotation;
        // "Along" runs in the direction of the bars and "across" leads from their top past their
        // height with a gap of 2 dots. Turning the pair with the symbol keeps the digits under the
        // bars: at 90 degrees below becomes left, at 180 above, at 270 right.
        switch (bars.rotation) {
        case 90:
            digits.x = x - across;
            digits.y = y + along;
            break;
        case 180:
            digits.x = x - along;
            digits.y = y - across;
            break;
        case 270:
            digits.x = x + across;
            digits.y = y - along;
            break;
        default:
            digits.x = x + along;
            digits.y = y + across;
            break;
        }
        label_.Add(digits);
    }
    return true;
}

namespace {

// The data of a QR code in manual mode: segments, each a mode character (N numeric,
// A alphanumeric, K kanji: up to the next "!"; B binary: four digits of count, then
// that many bytes). The mode characters are no part of the data.
QByteArray manualQrData(const QByteArray& text)
{
    // "N123!Aabc" gives "123abc", and "B0003a!b!N1" gives "a!b1": the counted bytes of a B segment
    // may contain "!", which would end any other segment.
    QByteArray data;
    qsizetype i = 0;
    while (i < text.size()) {
        const char mode = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (mode != 'N' && mode != 'A' && mode != 'K' && mode != 'B')
            return data + text.mid(i); // not a segment: taken as it is
        ++i;
        if (mode == 'B') {
            bool ok = false;
            const int count = text.mid(i, 4).toInt(&ok);
            if (!ok || count < 0)
                return data + text.mid(i);
            i += 4;
            // A count larger than the rest of the text takes what is there, and the loop then ends
            // because i lies past the end.
            data += text.mid(i, count);
            i += count;
            if (i < text.size() && text[i] == '!')
                ++i;
            continue;
        }
        qsizetype end = text.indexOf('!', i);
        if (end < 0)
            end = text.size();
        data += text.mid(i, end - i);
        i = end + 1;
    }
    return data;
}

} // namespace

// QRCODE x,y,level,cell width,mode,rotation,[model,][mask,]"data"
bool TsplInterpreter::qrCode(const QByteArray& arguments)
{
    const QList<QByteArray> f = fields(arguments);
    // Seven fields are the least, without model and mask; these two are not used when present,
    // since the data is read from the last field.
    if (f.size() < 7)
        return false;
    const QByteArray level = f[2].toUpper();
    const int levelNumber = level == "L" ? 1 : level == "M" ? 2 : level == "Q" ? 3 : level == "H" ? 4 : 0;
    if (levelNumber == 0)
        return false;
    const bool manual = f[4].trimmed().toUpper() == "M";
    const QByteArray data = manual ? manualQrData(Unquoted(f.last())) : Unquoted(f.last());
    const Barcodes::Symbol symbol = Barcodes::Matrix(Barcodes::Symbology::Qr, data, levelNumber);
    // Data that no symbol can be made for prints nothing, but the command still counts as
    // understood.
    if (!symbol.IsValid())
        return true;
    JobImage code;
    code.bitmap = symbol.bitmap;
    code.scaleX = code.scaleY = std::clamp(Number(f[3]), 1, 10);
    code.rotation = rotationOf(Number(f[5]));
    code.symbology = Barcodes::Name(Barcodes::Symbology::Qr);
    code.data = QString::fromLatin1(data);
    turnAbout(code, Number(f[0]), Number(f[1]));
    label_.Add(code);
    return true;
}

// BLOCK x,y,width,height,"font",rotation,x-mul,y-mul,[space,][align,][fit,]"content":
// the text wrapped at the block's width, lines that do not fit its height dropped.
bool TsplInterpreter::block(const QByteArray& arguments, VirtualPrinter& printer)
{
    const QList<QByteArray> f = fields(arguments);
    if (f.size() < 9)
        return false;
    JobText cell = textCell(f[4], f[6], f[7]);
    const int x = Number(f[0]);
    const int y = Number(f[1]);
    const int width = std::max(1, Number(f[2]));
    const int height = std::max(1, Number(f[3]));
    // The alignment has a place of its own only when the spacing stands before it; with ten fields
    // the ninth is the spacing and the text stays left.
    const int alignment = f.size() >= 11 ? Number(f[9]) : 0; // 1 left, 2 centre, 3 right
    const QString text = printer.Decode(Unquoted(f.last()));
    // A block 240 dots wide with a 12-dot cell holds 20 columns. Both divisor and width are at
    // least 1.
    const QStringList lines = WrapWords(text, width / std::max(1, cell.charWidth), QStringLiteral("\\[L]"));
    int top = y;
    for (const QString& line : lines) {
        // A line must fit whole: from y = 10 with a height of 50 and a cell of 24, lines start at
        // 10 and 34, and one at 58 would pass 60. Empty lines add no text but still take up their
        // height.
        if (top + cell.charHeight > y + height)
            break;
        JobText run = cell;
        run.text = line;
        const int used = TextColumns(line) * cell.charWidth;
        run.x = alignment == 2 ? x + (width - used) / 2 : alignment == 3 ? x + width - used : x;
        run.y = top;
        if (!line.isEmpty())
            label_.Add(run);
        top += cell.charHeight;
    }
    return true;
}

// BITMAP x,y,width bytes,height,mode,data: the picture's bits arrive after the line's
// fifth comma (0 prints a dot); mode 2 flips what lies below.
int TsplInterpreter::stepBitmap(QByteArrayView in, SessionContext& context)
{
    // Only the header is read here. Exactly five commas must come before any line end and within
    // about 80 bytes, or the text is handled as a line.
    qsizetype commas = 0;
    qsizetype pos = 0;
    for (; pos < in.size() && commas < 5; ++pos) {
        if (in[pos] == ',')
            ++commas;
        else if (in[pos] == '\n' || pos > 80)
            return -1;
    }
    if (commas < 5)
        return NeedMore;
    // Cuts out what lies between the word and the fifth comma. For "BITMAP 10,20,2,16,0," pos is
    // 20, the 13 characters from index 6 hold the five numbers, and 2 x 16 = 32 data bytes follow.
    const QList<int> n = Numbers(in.sliced(6, pos - 7).toByteArray());
    if (n.size() < 5 || n[2] < 1 || n[3] < 1)
        return -1;
    VirtualPrinter& printer = context.Printer();
    ensureLabel(printer);
    const int x = n[0];
    const int y = n[1];
    const int widthBytes = n[2];
    const int height = n[3];
    const bool invert = n[4] == 2;
    // What is kept is limited to the widest label and the paper length, while the full announced
    // size is still received below; otherwise the excess would be read as commands.
    const int keepWidth = std::min(widthBytes, (MaxLabelWidth + 7) / 8);
    const int keepRows = std::min(height, std::max(8, printer.Limits().paperLengthDots));
    // Shared by the two callbacks below, which live on after this call returns. The collector's
    // own callback holds this, so the interpreter must outlive the transfer. Each part goes onto
    // the label at y plus its first row.
    auto rows = std::make_shared<Bitmaps::RowCollector>(
        widthBytes, height, keepWidth, keepRows, keepRows,
        [this, x, y, invert](const QImage& part, int firstRow) {
            JobImage image;
            image.bitmap = part;
            image.x = x;
            image.y = y + firstRow;
            image.invert = invert;
            label_.Add(image);
        },
        true);
    // Multiplied in 64 bits, as width and height may each be as large as MaxNumber.
    context.ReceiveData(
        static_cast<qint64>(widthBytes) * height, [rows](QByteArrayView piece) { rows->Take(piece); },
        [rows] { rows->Finish(); });
    return static_cast<int>(pos);
}

void TsplInterpreter::run(const QString& name, SessionContext& context, int depth)
{
    VirtualPrinter& printer = context.Printer();
    // A program in DRAM hides one of the same name in flash.
    const StoredFile* file = printer.State().File(name, false);
    if (!file)
        file = printer.State().File(name, true);
    // A RUN from the connection comes with depth 0, so programs can be nested four deep. A missing
    // file or a spent budget ends the command quietly.
    if (!file || depth >= 4 || runsLeft_ <= 0)
        return;
    --runsLeft_;
    ++printer.State().counters.programsRun;
    const QByteArray program = file->data; // the program may delete its own file
    for (const QByteArray& line : program.split('\n')) {
        if (QByteArrayView(line).trimmed().isEmpty())
            continue; // a blank line does nothing and costs nothing
        // Once the budget is used up the remaining lines are still walked through, but only to
        // count them as skipped.
        if (linesLeft_ <= 0) {
            ++printer.State().counters.programLinesSkipped;
            continue;
        }
        --linesLeft_;
        // Goes to execute and not through Step, so queries, BITMAP and DOWNLOAD, which only Step
        // handles, have no effect inside a program.
        execute(line, context, depth + 1);
    }
}

} // namespace vprinter
