/*
 * Builds the self-test page from a printer's state. ConfigPageLines gathers the text, and
 * BuildConfigPage wraps those lines to the paper width and places them as texts in a print job, so
 * the printed page and the text version share one source.
 */
#include "ConfigPage.h"

#include "CodePages.h"
#include "VirtualPrinter.h"

#include <QJsonObject>

namespace vprinter {
namespace {

constexpr int CharWidth = 12;
constexpr int CharHeight = 24;
constexpr int LineAdvance = 30;

// Continuation pieces are indented by two spaces, which count towards the width: 50 characters in
// 48 columns give pieces of 48 and 4. columns must be above 2, or the rest would never get
// shorter. An empty line gives one empty piece.
QStringList wrap(const QString& line, int columns)
{
    QStringList pieces;
    QString rest = line;
    while (rest.size() > columns) {
        pieces << rest.left(columns);
        rest = QStringLiteral("  ") + rest.mid(columns);
    }
    pieces << rest;
    return pieces;
}

// A value missing from the decoded settings is no string either, and toInt() makes it "0".
QString settingText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString::number(value.toInt());
}

} // namespace

QStringList ConfigPageLines(const VirtualPrinter& printer)
{
    const PrinterState& state = printer.State();
    const PrinterFamily& family = printer.Family();

    QStringList lines;
    lines << QStringLiteral("*** CONFIGURATION ***");
    lines << QStringLiteral("Model: %1").arg(state.printerName);
    lines << QStringLiteral("Family: %1  Language: %2").arg(family.name, LanguageName(state.language));
    lines << QStringLiteral("Firmware: V1.00 virtual");
    // 8 dot lines are a millimetre, so 8000 are a metre: 12000 lines print as 1.500 m.
    lines << QStringLiteral("Printed: %1 m (%2 dot lines)")
                 .arg(QString::number(state.printedDotLines / 8000.0, 'f', 3))
                 .arg(state.printedDotLines);
    if (state.countryName.isEmpty())
        lines
            << QStringLiteral("Code page: %1 %2").arg(state.codePage).arg(CodePages::NameOf(state.codePage));
    else
        lines << QStringLiteral("Country: %1").arg(state.countryName);
    lines << QString();
    lines << QStringLiteral("Settings (%1 block%2)")
                 .arg(family.layout, Block::IsValid(state.block) ? QString() : QStringLiteral(", damaged"));
    const QJsonObject settings = Block::Decode(family, state.block);
    for (const BlockField& field : family.fields)
        lines << QStringLiteral("%1: %2").arg(field.name, settingText(settings.value(field.name)));
    lines << QString();
    qsizetype fontBytes = 0;
    for (const StoredFont& font : state.fonts)
        fontBytes += font.data.size();
    // "none" depends on the number of fonts, not on their bytes; a stored font without data shows
    // as "0 bytes".
    lines << QStringLiteral("Font: %1")
                 .arg(state.fonts.isEmpty() ? QStringLiteral("none")
                                            : QStringLiteral("%1 bytes").arg(fontBytes));
    lines << QStringLiteral("NV images: %1").arg(state.images.size());
    int flashFiles = 0;
    int dramFiles = 0;
    for (const StoredFile& file : state.files)
        (file.flash ? flashFiles : dramFiles)++;
    lines << QStringLiteral("Files: flash %1, DRAM %2").arg(flashFiles).arg(dramFiles);
    return lines;
}

PrintJob BuildConfigPage(const VirtualPrinter& printer)
{
    const PrinterState& state = printer.State();
    const PrinterFamily& family = printer.Family();
    const QStringList lines = ConfigPageLines(printer);

    PrintJob page;
    page.kind = PrintJob::Kind::ConfigPage;
    page.language = state.language;
    page.widthDots = family.printWidthDots;
    // Whole characters only: 384 dots give 32 columns.
    const int columns = page.widthDots / CharWidth;
    int y = 16;
    for (const QString& line : lines) {
        for (const QString& piece : wrap(line, columns)) {
            // An empty piece gets no text but still moves y on, which makes the blank lines
            // between sections.
            if (!piece.isEmpty()) {
                JobText text;
                text.x = 0;
                // Puts the 24-dot characters at the bottom of their 30-dot line, leaving 6 dots
                // above.
                text.y = y + LineAdvance - CharHeight;
                text.charWidth = CharWidth;
                text.charHeight = CharHeight;
                text.text = piece;
                page.texts << text;
            }
            y += LineAdvance;
        }
    }
    page.heightDots = y + 48; // the paper the tear bar needs
    return page;
}

} // namespace vprinter
