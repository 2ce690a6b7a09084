#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace ppu {

// Selects the first item equal to the text when the ASCII letters are folded to lower
// case, or the first item when none matches. Shows stored settings in lists.
void SelectComboItemIgnoreCase(QComboBox* combo, const QString& text);

// Refills a code-page list with the names (see CodePageNamesOffered), then selects the
// first item.
void FillCodePageList(QComboBox* combo, const QStringList& names);

} // namespace ppu
