#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ppu {

class ModelCatalogue;

// The printers select their code page and international character set by small
// numbers; the user picks them by name. These fixed tables translate between the
// two. All comparisons are exact and case-sensitive, and every lookup stops at the
// first matching row.

struct CodePageRow {
    QString name;
    QString number; // decimal text
};

// 46 rows in the order of the default code-page list; "Default" and
// "PC437(USA:Standard Europe)" share the number 0.
const std::vector<CodePageRow>& CodePageTable();

// The 35 code-page names offered to printers of the Pipit variant.
const QStringList& PipitCodePageList();

// The 16 international character sets; a name's number is its position.
const QStringList& InternationalCharsetTable();

// The names a code-page list holds: the whole CodePageTable for an empty variant,
// the Pipit list for "Pipit", nothing for any other variant.
QStringList CodePageNames(const QString& variant);

// The names the code page dialog and printer-cli's codepage offer a printer: the Pipit
// names to a printer listed for CPCL, the whole table to any other.
QStringList CodePageNamesOffered(const ModelCatalogue& catalogue, const QString& printerName);

// With a non-empty name: the number text of the first row of that name.
// With an empty name: the name of the first row whose number text equals number.
// "0" when no row matches.
QString CodePageLookup(const QString& name, const QString& number);

// The number of an international character set name, 0 when it is not in the table.
int InternationalCharsetNumber(const QString& name);

} // namespace ppu
