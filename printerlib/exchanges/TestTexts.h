#pragma once

#include "AnsiCodePage.h"
#include "PrinterLink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ppu {

// The test texts a technician prints to see that the printer receives and renders
// characters: the typed text wrapped in the smallest job of the printer's own language,
// or for TSPL printers a label of a chosen size with one text line per typed line.
// Line breaks in the typed text are carriage return and line feed.
namespace TestTexts {

// The label sizes in millimetres: from 10 up to the paper width across, from 10 to 210
// along the paper; 30 by 30 unless chosen.
constexpr int MinimumLabelSize = 10;
constexpr int MaximumLabelHeight = 210;
constexpr int DefaultLabelSize = 30;

// The plain job: ESC and every other kind the text and a line feed, CPCL the text and
// CR LF, ZPL the text as one field of a ^XA ... ^XZ label.
QString PlainJob(ProtocolKind kind, const QString& text);

// "SIZE 30 mm,30 mm" and CR LF, from the two field texts (trimmed).
QString SizeLine(const QString& width, const QString& height);

// One TEXT command of the label: x 10, y 10 + 54 per line before it, font "3", the line
// unchanged inside the quotes, then CR LF.
QString TextLine(int index, const QString& line);

// Every write of the label job in order: CLS, the SIZE line, one TEXT line per line of
// the text (empty lines and a final empty line after a closing line break included),
// PRINT 1.
QStringList LabelJob(const QString& text, const QString& width, const QString& height);

// True when nothing but characters of codes 0 to 32 is typed.
bool IsBlank(const QString& text);

} // namespace TestTexts

// Every write of a job in the ANSI code page, or the first character it cannot hold.
struct EncodedJob {
    QList<QByteArray> writes;
    QString failed; // the character the code page has no bytes for; empty when none

    bool Ok() const { return failed.isEmpty(); }
};
EncodedJob EncodeJob(const QStringList& writes);

// How a test text print ended: refused before anything was sent (nothing typed, or a
// character the code page cannot hold), or the printer exchange's outcome.
struct TestTextResult {
    enum class Refusal { None, Blank, Unencodable };
    Refusal refusal = Refusal::None;
    QString character; // Unencodable: the first character the code page cannot hold
    ExchangeOutcome outcome;

    bool Ok() const { return refusal == Refusal::None && outcome.Ok(); }
};

// The plain test text through the library the selected printer's language dispatches
// to: a fresh printer for its model, the port opened ("already open" counts as open),
// the job in one write. The port is closed on every path
// after it was opened, so the next action finds it free.
TestTextResult PrintPlainTestText(PrinterLink& link, const QString& text);

// The label through the TSPL library, with the printer made when it was selected: one
// write per command. Only the CLS and PRINT writes are checked.
// The port is closed on every path after it was opened.
TestTextResult PrintLabelTestText(PrinterLink& link, const QString& text, const QString& width,
                                  const QString& height);

} // namespace ppu
