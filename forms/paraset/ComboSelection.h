#pragma once

#include <QString>

class QComboBox;

namespace ppu {

// Selects the first item equal to the text when the ASCII letters are folded to lower
// case, or the first item when none matches. Shows stored settings in lists.
void SelectComboItemIgnoreCase(QComboBox* combo, const QString& text);

// Refills a code-page list: every name of the code-page table for an empty variant,
// the Pipit names for "Pipit"; then selects the first item.
void FillCodePageList(QComboBox* combo, const QString& variant = {});

} // namespace ppu
