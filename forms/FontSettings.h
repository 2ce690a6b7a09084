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
// The face is the language's font when it is installed; else, for a language written
// in Chinese or Japanese characters, another installed font of that writing system.
void ApplyFontSettings(QWidget* window, const TextStore& store);

// The face the captions of the language are drawn in (see ApplyFontSettings). When no
// installed font has the language's characters, the language's font all the same,
// and missing names it.
QString CaptionFace(const QString& wanted, const QString& languageId, QString* missing = nullptr);

} // namespace ppu
