/*
 * Turns a stream of text, images and print modes into positioned elements on a strip of paper.
 * Bytes gather in run_, closeRun turns them into text cells of the current line, and printLine
 * aligns the line, reserves paper for it and adds its elements to the open PrintJob. Blocks skip
 * the line buffer but share the same alignment and reservation. The job is created when paper is
 * first needed and goes to the printer when it is cut or reaches the paper length, in which case
 * the next piece is marked as continued. The word wrapping at the top stands apart from this and
 * keeps no state.
 */
#include "ReceiptComposer.h"

#include "VirtualPrinter.h"

#include <algorithm>

namespace vprinter {

// With cells one dot wide, the width of the text's bounds in dots equals its number of columns.
int TextColumns(const QString& text)
{
    JobText probe;
    probe.charWidth = 1;
    probe.text = text;
    return probe.Bounds().width();
}

QStringList WrapWords(const QString& text, int columns, const QString& lineBreak)
{
    return WrapWords(text, columns, lineBreak, [](QChar c) { return qint64(JobText::Columns(c)); });
}

// Fills lines greedily. With 10 columns of width 1, "hello world foo" gives "hello" (5+1+5 is 11,
// too long) and "world foo" (5+1+3 is 9). An empty paragraph still yields an empty line.
QStringList WrapWords(const QString& text, qint64 columns, const QString& lineBreak,
                      const std::function<qint64(QChar)>& charWidth)
{
    // At least 1, so that the cutting loop below has a positive width to work with.
    columns = std::max<qint64>(1, columns);
    const qint64 space = charWidth(QLatin1Char(' '));
    const auto width = [&](QStringView part) {
        qint64 total = 0;
        for (QChar c : part)
            total += charWidth(c);
        return total;
    };
    QStringList lines;
    for (const QString& paragraph : text.split(lineBreak)) {
        QString line;
        qint64 lineColumns = 0;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const qint64 wordColumns = width(word);
            // Repeated spaces split into empty words. At the start of a line they vanish here,
            // while inside a line each still adds its space.
            if (line.isEmpty()) {
                line = word;
                lineColumns = wordColumns;
            } else if (lineColumns + space + wordColumns > columns) {
                lines << line;
                line = word;
                lineColumns = wordColumns;
            } else {
                line += QLatin1Char(' ') + word;
                lineColumns += space + wordColumns;
            }
            // A line still too long is cut into pieces of at most a line's columns (a surrogate
            // pair kept whole, a character wider than a line on its own); the rest stays open.
            qsizetype from = 0;
            // With 4 columns, "abcdefghij" puts out "abcd" and "efgh" and keeps "ij" open, so a
            // short next word can still join it. The test to > from takes at least one character
            // each round, so the loop always advances.
            while (lineColumns > columns) {
                qsizetype to = from;
                qint64 taken = 0;
                while (to < line.size()) {
                    // The second half of a pair takes no column, so a cut never falls before it.
                    const qint64 more = charWidth(line[to]);
                    if (to > from && more > 0 && taken + more > columns)
                        break;
                    taken += more;
                    ++to;
                }
                if (to == line.size())
                    break; // one character wider than a line: it stands alone as the open line
                lines << line.sliced(from, to - from);
                lineColumns -= taken;
                from = to;
            }
            if (from > 0)
                line = line.sliced(from);
        }
        lines << line;
    }
    return lines;
}

ReceiptComposer::ReceiptComposer(VirtualPrinter& printer)
    : printer_(printer), paperWidth_(printer.Family().printWidthDots)
{
    ResetTabStops();
}

// The printer must not keep a pointer to a composer that is gone. A job still open is dropped
// here, so Cut has to come first if it is to be finished.
ReceiptComposer::~ReceiptComposer()
{
    printer_.RemoveOpenReceipt(this);
}

// Sets all five modes at once; a clear bit switches its mode off. For example, 0x38 gives bold
// with double height and width, which makes a 24 by 48 cell in the larger font.
void ReceiptComposer::SetPrintMode(int bits)
{
    // The waiting bytes were written under the old modes, and closeRun reads the modes in force,
    // so it must run before any of them changes. The other setters follow the same order.
    closeRun();
    fontB_ = bits & 0x01;
    bold_ = bits & 0x08;
    heightMul_ = (bits & 0x10) ? 2 : 1;
    widthMul_ = (bits & 0x20) ? 2 : 1;
    underline_ = bits & 0x80;
}

void ReceiptComposer::SetBold(bool on)
{
    closeRun();
    bold_ = on;
}

void ReceiptComposer::SetUnderline(bool on)
{
    closeRun();
    underline_ = on;
}

void ReceiptComposer::SetItalic(bool on)
{
    closeRun();
    italic_ = on;
}

void ReceiptComposer::SetFontB(bool on)
{
    closeRun();
    fontB_ = on;
}

// The high digit widens and the low digit heightens, each from 1 to 8 times: 0x21 means three
// times as wide and twice as high.
void ReceiptComposer::SetCharacterSize(int bits)
{
    closeRun();
    widthMul_ = ((bits >> 4) & 0x07) + 1;
    heightMul_ = (bits & 0x07) + 1;
}

void ReceiptComposer::SetReverse(bool on)
{
    closeRun();
    reverse_ = on;
}

// Unlike the character modes, this is not stored in the run: printLine applies the value in force
// to the whole line.
void ReceiptComposer::SetUpsideDown(bool on)
{
    closeRun();
    upsideDown_ = on;
}

void ReceiptComposer::SetRotated(bool on)
{
    closeRun();
    rotated_ = on;
}

void ReceiptComposer::SetCharacterSpacing(int dots)
{
    closeRun();
    spacing_ = std::clamp(dots, 0, 255);
}

// No run needs closing, because alignment is read only when a line or block is printed. Values
// outside 0 to 2 mean left.
void ReceiptComposer::SetAlignment(int alignment)
{
    alignment_ = (alignment >= 0 && alignment <= 2) ? alignment : 0;
}

void ReceiptComposer::SetLeftMargin(int dots)
{
    closeRun();
    // At least one dot remains to the right of the margin; areaWidth needs this for a valid clamp
    // range.
    leftMargin_ = std::clamp(dots, 0, paperWidth_ - 1);
}

void ReceiptComposer::SetPrintAreaWidth(int dots)
{
    closeRun();
    areaWidth_ = std::clamp(dots, 0, paperWidth_);
}

// On paper 576 dots wide with a margin of 100, an unset width or one of 500 gives 476, while 300
// stays 300.
int ReceiptComposer::areaWidth() const
{
    const int rest = paperWidth_ - leftMargin_;
    return std::clamp(areaWidth_ > 0 ? areaWidth_ : rest, 1, rest);
}

void ReceiptComposer::SetTabStops(const QList<int>& columns)
{
    tabStops_ = columns;
}

void ReceiptComposer::ResetTabStops()
{
    tabStops_.clear();
    for (int column = 8; column < 256; column += 8)
        tabStops_ << column;
}

// The line buffer is thrown away, not printed, but the open job stays: paper already printed is
// not affected by a reset.
void ReceiptComposer::Reset()
{
    run_.clear();
    lineTexts_.clear();
    lineImages_.clear();
    x_ = 0;
    fontB_ = bold_ = underline_ = italic_ = reverse_ = upsideDown_ = rotated_ = false;
    widthMul_ = heightMul_ = 1;
    spacing_ = 0;
    lineSpacing_ = DefaultLineSpacing;
    alignment_ = 0;
    leftMargin_ = 0;
    areaWidth_ = 0;
    ResetTabStops();
    symbols = SymbolSettings();
}

// Creates the job on first use, so a connection that prints nothing leaves no receipt. The
// returned reference is valid only until finishPiece moves the job out.
PrintJob& ReceiptComposer::job()
{
    if (!job_) {
        job_.emplace();
        job_->kind = PrintJob::Kind::Receipt;
        job_->language = printer_.State().language;
        job_->widthDots = paperWidth_;
        job_->open = true;
        job_->continued = nextContinued_;
        nextContinued_ = false;
        printer_.AddOpenReceipt(this);
    }
    return *job_;
}

// Does nothing without a job. The job is taken out and unlisted before FinishJob runs, so by then
// the composer no longer has an open receipt.
void ReceiptComposer::finishPiece(bool continued)
{
    if (!job_)
        return;
    PrintJob piece = std::move(*job_);
    job_.reset();
    printer_.RemoveOpenReceipt(this);
    piece.open = false;
    nextContinued_ = continued;
    printer_.FinishJob(std::move(piece));
}

int ReceiptComposer::reserve(int height)
{
    height = std::max(0, height);
    const int limit = std::max(8, printer_.Limits().paperLengthDots);
    // Blocks are not split. With a limit of 1000 and 980 dots used, a block of 30 starts a new
    // piece at top 0. One taller than the limit gets a piece to itself, as an empty strip is not
    // finished.
    if (job_ && job_->heightDots > 0 && job_->heightDots + height > limit)
        finishPiece(true);
    PrintJob& strip = job();
    const int top = strip.heightDots;
    strip.heightDots = Dots::Size(static_cast<qint64>(top) + height);
    // Counts what the strip really gained, which is taken from its new height and not from the
    // request.
    printer_.AddPrinted(strip.heightDots - top);
    return top;
}

// Blank paper, unlike a block, may be split: at 900 of 1000 dots, a feed of 250 takes 100 here and
// 150 on the next piece. A feed of zero or less still opens a receipt.
void ReceiptComposer::Feed(qint64 dots)
{
    const int limit = std::max(8, printer_.Limits().paperLengthDots);
    if (dots <= 0) {
        job();
        return;
    }
    while (dots > 0) {
        PrintJob& strip = job();
        const int room = limit - strip.heightDots;
        if (room <= 0) {
            finishPiece(true);
            continue;
        }
        const int take = static_cast<int>(std::min<qint64>(dots, room));
        strip.heightDots += take;
        printer_.AddPrinted(take);
        dots -= take;
    }
}

// Decodes the waiting bytes and freezes them with the current modes as cells of the line. Their
// vertical place is left to printLine, which alone knows the line's height.
void ReceiptComposer::closeRun()
{
    if (run_.isEmpty())
        return;
    const QString text = printer_.Decode(run_);
    run_.clear();
    JobText cell;
    cell.charWidth = charWidth();
    cell.charHeight = charHeight();
    cell.bold = bold_;
    cell.underline = underline_;
    cell.italic = italic_;
    cell.reverse = reverse_;
    cell.spacing = spacing_;
    if (!rotated_) {
        cell.x = runX_;
        cell.text = text;
        lineTexts_.append(cell);
        return;
    }
    // Turned a quarter clockwise, every character stands on its own along the line.
    cell.rotation = 90;
    int x = runX_;
    for (QChar c : text) {
        cell.text = QString(c);
        // The turned character extends to the left of its anchor, so the anchor lies one character
        // height further right: a character starting at 24 with height 24 is anchored at 48.
        cell.x = x + cell.charHeight;
        lineTexts_.append(cell);
        x += advance();
    }
}

// Cuts the bytes to what fits, counting one advance per byte. At 576 dots and 12 per character, 50
// bytes become 48 and 2. An exactly full line waits until more text comes, so a line feed right
// after it prints it without adding a blank line.
void ReceiptComposer::AppendText(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const int step = std::max(1, advance());
        const int room = areaWidth() - x_;
        qsizetype fits = room / step;
        if (fits <= 0) {
            if (x_ > 0 || HasPending()) {
                // Leaves x_ at 0 and the buffer empty, so the next round has room or takes the
                // single-character case below. If only the position had moved, no paper is used.
                printLine(false); // the line is full: it prints and the text goes on below
                continue;
            }
            fits = 1; // a character wider than the print area prints on its own
        }
        const qsizetype take = std::min(fits, bytes.size());
        if (run_.isEmpty())
            runX_ = x_;
        run_.append(bytes.first(take));
        x_ += static_cast<int>(take) * step;
        bytes = bytes.sliced(take);
    }
}

// Goes to the first listed stop beyond the position, so stops are expected in ascending order.
// With 12-dot characters, stop 8 lies at 96; from exactly 96 the next default stop is 192. A stop
// outside the print area leaves the position unchanged.
void ReceiptComposer::Tab()
{
    closeRun();
    const int column = std::max(1, charWidth() + spacing_);
    for (int stop : tabStops_) {
        const qint64 position = static_cast<qint64>(stop) * column;
        if (position > x_) {
            if (position < areaWidth())
                x_ = static_cast<int>(position);
            return;
        }
    }
}

// The run is closed first because its bytes follow on from runX_; text after the move needs a run
// of its own. Targets outside the print area are ignored, while moving back over earlier text is
// allowed.
void ReceiptComposer::SetAbsolutePosition(int dots)
{
    closeRun();
    if (dots >= 0 && dots < areaWidth())
        x_ = dots;
}

void ReceiptComposer::MoveRelative(int dots)
{
    closeRun();
    const int target = x_ + dots;
    if (target >= 0 && target < areaWidth())
        x_ = target;
}

void ReceiptComposer::PlaceInLine(JobImage image)
{
    closeRun();
    // An image that does not fit behind what is there goes to a new line. At the start of a line
    // it is placed even if it is wider than the print area.
    if (x_ > 0 && x_ + image.Width() > areaWidth())
        printLine(false);
    image.x = x_;
    image.y = 0;
    x_ += image.Width();
    lineImages_.append(image);
}

void ReceiptComposer::LineFeed()
{
    printLine(true);
}

void ReceiptComposer::FlushLine()
{
    if (HasPending())
        printLine(false);
}

namespace {

// Turns an element laid out on a line (top at 0) upside down in place on the paper.
void upsideDownText(JobText& text, int paperWidth)
{
    // Taken before the rotation changes, as the new anchor is the opposite corner of this box. On
    // 576-dot paper, a text 120 wide and 24 high at (0, 0) is anchored at (576, 24) and covers 456
    // to 576.
    const QRect b = text.Bounds();
    const int left = paperWidth - b.x() - b.width();
    if (text.rotation == 90) {
        text.rotation = 270;
        text.x = left;
        text.y = b.y() + b.height();
    } else {
        text.rotation = 180;
        text.x = left + b.width();
        text.y = b.y() + b.height();
    }
}

} // namespace

// Prints the buffered line and empties the buffer. An empty line uses paper only if feedWhenEmpty
// is set, which is what separates LineFeed from an automatic wrap.
void ReceiptComposer::printLine(bool feedWhenEmpty)
{
    closeRun();
    if (lineTexts_.isEmpty() && lineImages_.isEmpty()) {
        x_ = 0;
        if (feedWhenEmpty)
            reserve(std::max(lineSpacing_, charHeight()));
        return;
    }
    int lineHeight = 0;
    // Starts from the print position, so tabs and moves after the last text count towards the
    // width used for alignment.
    int lineWidth = x_;
    for (const JobText& text : std::as_const(lineTexts_)) {
        const QRect b = text.Bounds();
        lineHeight = std::max(lineHeight, b.height());
        lineWidth = std::max(lineWidth, b.x() + b.width());
    }
    for (const JobImage& image : std::as_const(lineImages_)) {
        lineHeight = std::max(lineHeight, image.Height());
        lineWidth = std::max(lineWidth, image.x + image.Width());
    }
    const int area = areaWidth();
    int shift = 0;
    if (alignment_ == 1)
        shift = std::max(0, (area - lineWidth) / 2);
    else if (alignment_ == 2)
        shift = std::max(0, area - lineWidth);
    const int advanceDots = std::max(lineSpacing_, lineHeight);
    // Must come before job(), because reserve may finish the current piece and so end the life of
    // a reference to it.
    const int top = reserve(advanceDots);
    PrintJob& strip = job();
    for (JobText text : std::as_const(lineTexts_)) {
        const int height = text.Bounds().height();
        text.x += leftMargin_ + shift;
        // Elements share the bottom edge of the line: a text 24 high beside one 48 high starts 24
        // dots lower. With text 24 high and a line spacing of 30, the 6 spare dots lie above it.
        text.y = top + advanceDots - height;
        if (upsideDown_)
            upsideDownText(text, paperWidth_);
        strip.Add(std::move(text));
    }
    for (JobImage image : std::as_const(lineImages_)) {
        image.x += leftMargin_ + shift;
        image.y = top + advanceDots - image.Height();
        if (upsideDown_) {
            image.x = paperWidth_ - image.x - image.Width();
            image.rotation = 180;
        }
        strip.Add(std::move(image));
    }
    lineTexts_.clear();
    lineImages_.clear();
    x_ = 0;
}

// Flushes the line buffer first so that earlier text stays above the block. Image and texts shift
// together, and their widest extent decides the alignment.
void ReceiptComposer::PrintBlock(JobImage image, QList<JobText> texts, int height)
{
    FlushLine();
    int width = image.Width();
    int bottom = image.y + image.Height();
    for (const JobText& text : std::as_const(texts)) {
        const QRect b = text.Bounds();
        width = std::max(width, b.x() + b.width());
        bottom = std::max(bottom, b.y() + b.height());
    }
    const int area = areaWidth();
    int shift = 0;
    if (alignment_ == 1)
        shift = std::max(0, (area - width) / 2);
    else if (alignment_ == 2)
        shift = std::max(0, area - width);
    // A negative height means the block ends at its lowest element; otherwise the caller's height
    // decides how far the paper moves.
    const int top = reserve(height >= 0 ? height : bottom);
    PrintJob& strip = job();
    image.x += leftMargin_ + shift;
    image.y += top;
    if (upsideDown_) {
        image.x = paperWidth_ - image.x - image.Width();
        // Added to the image's own rotation, so one already turned by 270 ends at 90.
        image.rotation = (image.rotation + 180) % 360;
    }
    strip.Add(std::move(image));
    for (JobText text : texts) {
        text.x += leftMargin_ + shift;
        text.y += top;
        if (upsideDown_)
            upsideDownText(text, paperWidth_);
        strip.Add(std::move(text));
    }
}

// The line buffer is printed first so that it belongs to this receipt. The next job then starts as
// a new receipt, not as a continuation.
void ReceiptComposer::Cut()
{
    FlushLine();
    finishPiece(false);
}

} // namespace vprinter
