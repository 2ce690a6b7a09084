#pragma once

#include "ConversionError.h"

#include <QString>

class QWidget;

namespace ppu {

class TextStore;

// Applies the language's font (face, size in points, character set) to the window
// and to every control of the kinds that carry captions. Other controls keep the
// font they had. Throws ConversionError after the face was set when the size or
// character set is not a decimal number.
void ApplyFontSettings(QWidget* window, const TextStore& store);

} // namespace ppu
