#include "CpclInterpreter.h"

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
    return (font >= 0 && font < 8) ? heights[font] : 24;
}

const QSet<QByteArray>& settingCommands()
{
    static const QSet<QByteArray> names{
        "FORM",     "SETBOLD",   "SETSP",     "UNDERLINE",  "CONTRAST", "TONE",    "SPEED",   "JOURNAL",
        "LABEL",    "GAP-SENSE", "BAR-SENSE", "SETFF",      "POSTFEED", "PREFEED", "BARCODE", "B",
        "VBARCODE", "VB",        "ENCODING",  "BT",         "PACE",     "NO-PACE", "WAIT",    "INVERSE-LINE",
        "IL",       "TIMEOUT",   "BEEP",      "PRESENT-AT", "ON-FEED"};
    return names;
}

QList<QByteArray> words(const QByteArray& arguments)
{
    return arguments.simplified().split(' ');
}

} // namespace

int CpclInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    const qsizetype end = LineEnd(in);
    if (end < 0) {
        if (in.size() > 64 * 1024) {
            context.Printer().KeepRaw(in.toByteArray());
            return static_cast<int>(in.size());
        }
        return NeedMore;
    }
    execute(in.first(end + 1).toByteArray(), context);
    return static_cast<int>(end + 1);
}

void CpclInterpreter::End(SessionContext&)
{
    inSession_ = false;
    label_ = {};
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
            if (rest.startsWith("U1") || rest.startsWith("U ") || rest == "U" || rest.startsWith("UTILITIES"))
                return; // utility settings
            if (!startSession(line.mid(1), printer))
                printer.KeepRaw(original);
            return;
        }
        // Line print mode: the text prints as one line of the receipt.
        printer.Receipt().Append(line);
        printer.PrintPendingLine();
        return;
    }

    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    if (trimmed.startsWith('!')) { // a new session replaces one never printed
        if (!startSession(trimmed.mid(1), printer))
            printer.KeepRaw(original);
        return;
    }
    QByteArray arguments;
    const QByteArray keyword = Keyword(trimmed, &arguments);
    bool understood = true;
    if (keyword == "PRINT") {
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
    } else if (keyword == "BOX" || keyword == "LINE" || keyword == "L") {
        const QList<QByteArray> n = words(arguments);
        understood = n.size() >= 5;
        if (understood) {
            const QPoint from(n[0].toInt(), n[1].toInt());
            const QPoint to(n[2].toInt(), n[3].toInt());
            const int width = std::max(1, n[4].toInt());
            JobBox box;
            if (keyword == "BOX") {
                box.rect = QRect(from, to);
                box.thickness = width;
            } else { // horizontal or vertical lines as thin bars
                box.rect = QRect(from, to).normalized();
                if (box.rect.height() < width)
                    box.rect.setHeight(width);
                if (box.rect.width() < width)
                    box.rect.setWidth(width);
            }
            label_.boxes << box;
        }
    } else if (keyword == "SETMAG") {
        const QList<QByteArray> n = words(arguments);
        magnifyX_ = std::max(1, n.value(0).toInt());
        magnifyY_ = std::max(1, n.value(1).toInt());
    } else if (keyword == "PAGE-WIDTH" || keyword == "PW") {
        label_.widthDots = std::max(8, arguments.toInt());
    } else if (keyword == "CENTER" || keyword == "LEFT" || keyword == "RIGHT") {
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
    const QList<QByteArray> n = words(header);
    if (n.size() < 5)
        return false;
    bool ok = false;
    const int height = n[3].toInt(&ok);
    if (!ok || height <= 0)
        return false;
    inSession_ = true;
    magnifyX_ = magnifyY_ = 1;
    justification_ = 0;
    label_ = {};
    label_.language = Language::Cpcl;
    label_.widthDots = printer.Family().printWidthDots;
    label_.heightDots = height;
    label_.copies = std::max(1, n[4].toInt());
    return true;
}

// TEXT font size x y data
bool CpclInterpreter::text(const QByteArray& arguments, int rotation, VirtualPrinter& printer)
{
    QByteArray rest = arguments;
    QList<int> numbers;
    for (int i = 0; i < 4; ++i) {
        rest = rest.trimmed();
        const qsizetype blank = rest.indexOf(' ');
        if (blank < 0)
            return false;
        bool ok = false;
        numbers << rest.left(blank).toInt(&ok);
        if (!ok)
            return false;
        rest = rest.mid(blank + 1);
    }
    JobText run;
    run.charHeight = fontHeight(numbers[0]) * magnifyY_;
    run.charWidth = std::max(1, fontHeight(numbers[0]) / 2) * magnifyX_;
    run.x = numbers[2];
    run.y = numbers[3];
    run.rotation = rotation;
    run.text = printer.Decode(rest);
    if (justification_ != 0 && rotation == 0) {
        const int width = TextColumns(run.text) * run.charWidth;
        run.x = justification_ == 1 ? (label_.widthDots - width) / 2 : label_.widthDots - width;
    }
    label_.texts << run;
    return true;
}

} // namespace vprinter
