#pragma once

#include "FieldCoding.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace ppu {

// A form's byte layout: one row per setting. The engine below shows and stores the
// whole block from it, so a form declares its table instead of coding each field.
using ParameterLayout = std::vector<FieldRow>;

// Shows the block in the controls, row by row in read order. A row gated by a check
// box is shown, and its controls enabled, only when that box was ticked by an earlier
// row; otherwise its controls are disabled and keep what they held.
void SplitSetting(const ParameterLayout& layout, const QByteArray& block, FieldControls& controls);

// Stores the controls into the block, row by row in write order. Bytes the layout does
// not name keep their values, and so do the bytes of a gated row whose controls are
// disabled. Throws ConversionError at the first numeric box without a number; the rows
// before it are already stored.
void ReplacePrintSetting(const ParameterLayout& layout, const FieldControls& controls, QByteArray& block);

// Takes out the row that shows the control, if any; the rows after it in read or in
// write order move up one place, so both orders stay without gaps.
void RemoveField(ParameterLayout& layout, const QString& control);

// What is wrong with a layout: fields outside bytes 1-253, overlapping fields, widths
// that do not suit their coding, a control bound twice, read or write orders that are
// not 1..n without gaps, a gate that is not a check box shown earlier. Empty when sound.
QStringList LayoutProblems(const ParameterLayout& layout);

// The block offsets a layout writes (the bytes a form owns).
std::vector<int> OwnedOffsets(const ParameterLayout& layout);

} // namespace ppu
