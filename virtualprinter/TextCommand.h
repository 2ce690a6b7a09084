#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace vprinter::TextCommand {

// Index of the line feed that ends the first line, or -1 when the line is not complete.
qsizetype LineEnd(QByteArrayView in);
// The line without its line end and surrounding blanks.
QByteArray Trimmed(QByteArrayView line);
// The first word, upper case, and what follows it (trimmed), split at a blank or
// at the first character that cannot belong to a command name.
QByteArray Keyword(const QByteArray& line, QByteArray* arguments);
// A length in dots from "30 mm", "240 dot" or inches ("1.5").
int LengthInDots(const QByteArray& value);
// Numbers of commands are held within +-MaxNumber, so that sums and differences of
// two never leave int.
constexpr int MaxNumber = 1000000000;
// A whole number (blanks around it allowed); 0 when unreadable.
int Number(const QByteArray& text, bool* ok = nullptr);
// Comma-separated numbers; missing or unreadable ones are 0.
QList<int> Numbers(const QByteArray& arguments);
// The text between the first and the last double quote, or the whole text when unquoted.
QByteArray Unquoted(const QByteArray& value);
// "F,..." selects flash, anything else DRAM; the rest after the designator.
bool SplitMemory(const QByteArray& arguments, QByteArray* rest);

} // namespace vprinter::TextCommand
