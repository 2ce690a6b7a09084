#include "TsplInterpreter.h"

#include "TextCommand.h"
#include "VirtualPrinter.h"

#include <QSet>
#include <cmath>

namespace vprinter {
namespace {

using namespace TextCommand;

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
    static const QSet<QByteArray> names{
        "GAP",    "BLINE",     "OFFSET", "SPEED", "DENSITY",        "DIRECTION", "REFERENCE",
        "SHIFT",  "SET",       "HOME",   "FEED",  "BACKFEED",       "BACKUP",    "FORMFEED",
        "SOUND",  "LIMITFEED", "CUT",    "EOJ",   "INITIALPRINTER", "DELAY",     "BARCODE",
        "QRCODE", "REVERSE",   "ERASE",  "CLEAR"};
    return names;
}

int codePageOfTspl(const QByteArray& name)
{
    static const QHash<QByteArray, int> numbers{
        {"437", 0},   {"850", 2},   {"852", 18},  {"860", 3},   {"863", 4},   {"865", 5},
        {"857", 13},  {"737", 14},  {"866", 17},  {"1250", 45}, {"1251", 46}, {"1252", 16},
        {"1253", 47}, {"1254", 48}, {"1255", 49}, {"1256", 50}, {"1257", 51}, {"1258", 52},
    };
    return numbers.value(name.trimmed(), -1);
}

bool startsWithUpper(QByteArrayView in, QByteArrayView word)
{
    const qsizetype n = std::min(in.size(), word.size());
    return in.first(n).toByteArray().toUpper() == word.first(n);
}

} // namespace

void TsplInterpreter::ensureLabel(const VirtualPrinter& printer)
{
    if (!sized_) {
        widthDots_ = printer.Family().printWidthDots;
        heightDots_ = 30 * 8;
        sized_ = true;
    }
}

int TsplInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    if (mode_ == Mode::FileData) {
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
        const QByteArrayView line = in.first(end + 1);
        if (Trimmed(line).toUpper() == "EOP")
            finishDownload(context);
        else
            download_.data.append(line);
        return static_cast<int>(end + 1);
    }

    const char first = in[0];
    if (first == '\r' || first == '\n' || first == ' ' || first == '\t' || first == '\0')
        return 1;
    // The block write command ends with a blank, and the block follows at once.
    const QByteArrayView blockWrite("ZZZCW ");
    if (in.size() < blockWrite.size() && blockWrite.startsWith(in))
        return NeedMore;
    if (in.startsWith(blockWrite)) {
        context.ExpectBlock();
        return static_cast<int>(blockWrite.size());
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
    execute(in.first(end + 1).toByteArray(), context, 0);
    return static_cast<int>(end + 1);
}

// DOWNLOAD [F,]"NAME",size,data   or   DOWNLOAD [F,]"NAME.BAS" <line end> program lines EOP.
// -1 when the text is no download command after all (it is then taken as a line).
int TsplInterpreter::stepDownload(QByteArrayView in, SessionContext& context)
{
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
        flash = (in[pos] == 'F' || in[pos] == 'f');
        pos += 2;
        skipBlanks();
        if (pos >= in.size())
            return NeedMore;
        if (in[pos] != '"')
            return -1;
    }
    const qsizetype close = in.indexOf('"', pos + 1);
    if (close < 0)
        return in.size() - pos > 260 ? -1 : NeedMore;
    const QString name = QString::fromLatin1(in.sliced(pos + 1, close - pos - 1));
    pos = close + 1;
    skipBlanks();
    if (pos >= in.size())
        return NeedMore;
    download_ = StoredFile{name, flash, {}};
    if (in[pos] == ',') {
        const qsizetype comma = in.indexOf(',', pos + 1);
        if (comma < 0)
            return in.size() - pos > 16 ? -1 : NeedMore;
        bool ok = false;
        const qsizetype size = in.sliced(pos + 1, comma - pos - 1).toByteArray().trimmed().toLongLong(&ok);
        if (!ok || size < 0)
            return -1;
        mode_ = Mode::FileData;
        remaining_ = size;
        if (remaining_ == 0)
            finishDownload(context);
        return static_cast<int>(comma + 1);
    }
    const qsizetype end = in.indexOf('\n', pos);
    if (end < 0)
        return NeedMore;
    mode_ = Mode::Program;
    return static_cast<int>(end + 1);
}

void TsplInterpreter::finishDownload(SessionContext& context)
{
    mode_ = Mode::Commands;
    context.Printer().StoreFile(download_);
    download_ = {};
}

void TsplInterpreter::End(SessionContext&)
{
    mode_ = Mode::Commands;
    download_ = {};
    remaining_ = 0;
}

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
        const QList<QByteArray> parts = arguments.split(',');
        ensureLabel(printer);
        widthDots_ = std::max(8, LengthInDots(parts[0]));
        if (parts.size() > 1)
            heightDots_ = std::max(8, LengthInDots(parts[1]));
    } else if (keyword == "CLS") {
        ensureLabel(printer);
        label_.texts.clear();
        label_.boxes.clear();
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
                box.rect = QRect(n[0], n[1], n[2], n[3]);
            } else {
                box.rect = QRect(QPoint(n[0], n[1]), QPoint(n[2], n[3]));
                box.thickness = std::max(1, n.value(4, 1));
            }
            label_.boxes << box;
        }
    } else if (keyword == "PRINT") {
        const QList<int> n = Numbers(arguments);
        ensureLabel(printer);
        PrintJob job = label_;
        job.language = Language::Tspl;
        job.widthDots = widthDots_;
        job.heightDots = heightDots_;
        job.copies = std::max(1, n.value(0, 1)) * std::max(1, n.value(1, 1));
        printer.PrintLabel(job);
    } else if (keyword == "KILL") {
        QByteArray rest;
        const bool flash = SplitMemory(arguments, &rest);
        printer.DeleteFiles(QString::fromLatin1(Unquoted(rest)), flash);
    } else if (keyword == "RUN") {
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

    const QByteArray font = Unquoted(head[2]).toUpper();
    const double xMul = std::max(1.0, head[4].toDouble());
    const double yMul = std::max(1.0, head[5].toDouble());
    JobText run;
    run.x = head[0].toInt();
    run.y = head[1].toInt();
    run.rotation = ((head[3].toInt() % 360) + 360) % 360;
    run.text = printer.Decode(content);
    bool builtIn = false;
    for (const TsplFont& candidate : fonts) {
        if (font == candidate.name) {
            run.charWidth = static_cast<int>(candidate.width * xMul);
            run.charHeight = static_cast<int>(candidate.height * yMul);
            builtIn = true;
        }
    }
    if (!builtIn) { // the scalable font: multiplications are point sizes
        run.charHeight = static_cast<int>(std::lround(yMul * 203.2 / 72.0));
        run.charWidth = static_cast<int>(std::lround(xMul * 203.2 / 72.0 * 0.6));
    }
    label_.texts << run;
    return true;
}

void TsplInterpreter::run(const QString& name, SessionContext& context, int depth)
{
    VirtualPrinter& printer = context.Printer();
    const StoredFile* file = printer.State().File(name, false);
    if (!file)
        file = printer.State().File(name, true);
    if (!file || depth >= 4)
        return;
    ++printer.State().counters.programsRun;
    const QByteArray program = file->data; // the program may delete its own file
    for (const QByteArray& line : program.split('\n'))
        execute(line, context, depth + 1);
}

} // namespace vprinter
