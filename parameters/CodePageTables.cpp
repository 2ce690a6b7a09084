/*
 * Holds the code page and international character set tables and the searches over them. A code
 * page carries its number as text beside its name, while a character set's number is its position
 * in its list. To fill a choice of code pages, the catalogue decides between the two name lists
 * for a printer, and the chosen list is returned by name only. The tables are built on first use
 * and then shared by reference, unchanged for the rest of the run.
 */
#include "CodePageTables.h"

#include "CodePageCommands.h"

namespace ppu {

const std::vector<CodePageRow>& CodePageTable()
{
    // The numbers have gaps (5 is followed by 13), so a row's position can't stand in for its
    // number. Row order matters in two ways: it is the order in which CodePageNames lists the
    // names, and it decides which row wins when a number occurs twice, as "0" does in the first
    // two rows.
    static const std::vector<CodePageRow> rows = {
        {QStringLiteral("Default"), QStringLiteral("0")},
        {QStringLiteral("PC437(USA:Standard Europe)"), QStringLiteral("0")},
        {QStringLiteral("Katakana"), QStringLiteral("1")},
        {QStringLiteral("PC850(Multilingual)"), QStringLiteral("2")},
        {QStringLiteral("PC860(Portuguese)"), QStringLiteral("3")},
        {QStringLiteral("PC863(Canadian-French)"), QStringLiteral("4")},
        {QStringLiteral("PC865(Nordic)"), QStringLiteral("5")},
        {QStringLiteral("PC857(Turkish)"), QStringLiteral("13")},
        {QStringLiteral("PC737(Greek)"), QStringLiteral("14")},
        {QStringLiteral("ISO8859-7(Greek)"), QStringLiteral("15")},
        {QStringLiteral("WPC1252"), QStringLiteral("16")},
        {QStringLiteral("PC866(Cyrillic #2)"), QStringLiteral("17")},
        {QStringLiteral("PC852(Latin 2)"), QStringLiteral("18")},
        {QStringLiteral("PC858(Euro)"), QStringLiteral("19")},
        {QStringLiteral("KU42"), QStringLiteral("20")},
        {QStringLiteral("TIS11(Thai)"), QStringLiteral("21")},
        {QStringLiteral("TIS18(Thai)"), QStringLiteral("26")},
        {QStringLiteral("PC720"), QStringLiteral("32")},
        {QStringLiteral("WPC775"), QStringLiteral("33")},
        {QStringLiteral("PC855(Cyrillic)"), QStringLiteral("34")},
        {QStringLiteral("PC862(Hebrew)"), QStringLiteral("36")},
        {QStringLiteral("PC864(Arabic)"), QStringLiteral("37")},
        {QStringLiteral("ISO8859-2(Latin2)"), QStringLiteral("39")},
        {QStringLiteral("ISO8859-15(Latin9)"), QStringLiteral("40")},
        {QStringLiteral("WPC1250"), QStringLiteral("45")},
        {QStringLiteral("WPC1251(Cyrillic)"), QStringLiteral("46")},
        {QStringLiteral("WPC1253"), QStringLiteral("47")},
        {QStringLiteral("WPC1254"), QStringLiteral("48")},
        {QStringLiteral("WPC1255"), QStringLiteral("49")},
        {QStringLiteral("WPC1256"), QStringLiteral("50")},
        {QStringLiteral("WPC1257"), QStringLiteral("51")},
        {QStringLiteral("WPC1258"), QStringLiteral("52")},
        {QStringLiteral("MIK(Cyrillic/Bulgarian)"), QStringLiteral("54")},
        {QStringLiteral("CP755(East Europe,Latvian 2)"), QStringLiteral("55")},
        {QStringLiteral("Iran"), QStringLiteral("56")},
        {QStringLiteral("Iran II"), QStringLiteral("57")},
        {QStringLiteral("Latvian"), QStringLiteral("58")},
        {QStringLiteral("ISO-8859-1(West Europe)"), QStringLiteral("59")},
        {QStringLiteral("ISO-8859-3(Latin 3)"), QStringLiteral("60")},
        {QStringLiteral("ISO-8859-4(Baltic)"), QStringLiteral("61")},
        {QStringLiteral("ISO-8859-5(Cyrillic)"), QStringLiteral("62")},
        {QStringLiteral("ISO-8859-6(Arabic)"), QStringLiteral("63")},
        {QStringLiteral("ISO-8859-8(Hebrew)"), QStringLiteral("64")},
        {QStringLiteral("ISO-8859-9(Turkish)"), QStringLiteral("65")},
        {QStringLiteral("PC856"), QStringLiteral("66")},
        {QStringLiteral("ABICOMP"), QStringLiteral("67")},
    };
    return rows;
}

// These names have no numbers beside them and are mostly spelled differently from the rows of
// CodePageTable. "WPC1250" occurs in both, but "CP850" matches no row there, so CodePageLookup
// would give its fallback for it.
const QStringList& PipitCodePageList()
{
    static const QStringList names = {
        QStringLiteral("CP437"),     QStringLiteral("CP720"),      QStringLiteral("CP737"),
        QStringLiteral("CP755"),     QStringLiteral("CP775"),      QStringLiteral("CP850"),
        QStringLiteral("CP852"),     QStringLiteral("CP855"),      QStringLiteral("CP856"),
        QStringLiteral("CP857"),     QStringLiteral("CP858"),      QStringLiteral("CP860"),
        QStringLiteral("CP862"),     QStringLiteral("CP863"),      QStringLiteral("CP864"),
        QStringLiteral("CP865"),     QStringLiteral("CP866"),      QStringLiteral("WPC1250"),
        QStringLiteral("WPC1251"),   QStringLiteral("WPC1252"),    QStringLiteral("WPC1253"),
        QStringLiteral("WPC1254"),   QStringLiteral("WPC1255"),    QStringLiteral("WPC1256"),
        QStringLiteral("WPC1257"),   QStringLiteral("WPC1258"),    QStringLiteral("ISO8859-1"),
        QStringLiteral("ISO8859-2"), QStringLiteral("ISO8859-3"),  QStringLiteral("ISO8859-4"),
        QStringLiteral("ISO8859-5"), QStringLiteral("ISO8859-6"),  QStringLiteral("ISO8859-8"),
        QStringLiteral("ISO8859-9"), QStringLiteral("ISO8859-15"),
    };
    return names;
}

// The order is the data: InternationalCharsetNumber returns a name's index, so inserting, removing
// or sorting entries would renumber the ones after the change. New names can only go at the end
// without that effect.
const QStringList& InternationalCharsetTable()
{
    // The marks after Denmark and Spain are the Roman numerals one (U+2160) and two (U+2161).
    static const QStringList names = {
        QStringLiteral("U.S.A."), QStringLiteral("France"),         QStringLiteral("Germany"),
        QStringLiteral("U.K."),   QStringLiteral("Denmark \u2160"), QStringLiteral("Sweden"),
        QStringLiteral("Italy"),  QStringLiteral("Spain \u2160"),   QStringLiteral("Japan"),
        QStringLiteral("Norway"), QStringLiteral("Denmark \u2161"), QStringLiteral("Spain \u2161"),
        QStringLiteral("Latin"),  QStringLiteral("Korea"),          QStringLiteral("Slovenia/Croatia"),
        QStringLiteral("China"),
    };
    return names;
}

// An empty variant selects the names of the numbered table and "Pipit" the separate list. Any
// other variant gives an empty list, not an error, and the comparison is case-sensitive.
QStringList CodePageNames(const QString& variant)
{
    if (variant.isEmpty()) {
        QStringList names;
        for (const CodePageRow& row : CodePageTable())
            names.append(row.name);
        return names;
    }
    if (variant == u"Pipit")
        return PipitCodePageList();
    return {};
}

// Turns the catalogue's answer for this printer into the variant CodePageNames expects; the null
// string passed in the other case counts as empty and so selects the numbered table.
QStringList CodePageNamesOffered(const ModelCatalogue& catalogue, const QString& printerName)
{
    return CodePageNames(CodePageCommands::OffersCpclNames(catalogue, printerName) ? QStringLiteral("Pipit")
                                                                                   : QString());
}

// Searches in either direction, steered by which argument is filled: a non-empty name gives its
// number and the number argument is then ignored, while an empty name gives the name for the
// number. So "KU42" gives "20", and an empty name with "20" gives "KU42".
QString CodePageLookup(const QString& name, const QString& number)
{
    for (const CodePageRow& row : CodePageTable()) {
        if (!name.isEmpty()) {
            // The whole name must match, including the part in brackets: "PC866" alone does not
            // find "PC866(Cyrillic #2)".
            if (row.name == name)
                return row.number;
        } else if (row.number == number) {
            // The first row with the number wins, so "0" gives "Default" and not the PC437 row
            // that shares it.
            return row.name;
        }
    }
    // A miss ends here in both directions. For an unknown name this equals the number of the
    // "Default" row.
    return QStringLiteral("0");
}

int InternationalCharsetNumber(const QString& name)
{
    // The position is the number: "Japan" is the ninth entry and gives 8, "China" the last and
    // gives 15. An unknown name gives 0, which is also the number of "U.S.A.", so a caller can't
    // tell the two apart by the result.
    const qsizetype index = InternationalCharsetTable().indexOf(name);
    return index < 0 ? 0 : static_cast<int>(index);
}

} // namespace ppu
