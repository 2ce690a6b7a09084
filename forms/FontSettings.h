#pragma once

#include <QString>
#include <stdexcept>

class QWidget;

namespace ppu {

class TextStore;

// A show step that meets a value it cannot use (a non-numeric font size, say) throws
// this; the window reports it in the standard error box and skips the rest of that
// show handler.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Converts decimal text to an integer as the font settings need it; throws
// ConversionError for anything else.
int DecimalOrThrow(const QString& text);

// Applies the language's font (face, size in points, character set) to the window
// and to every control of the kinds that carry captions. Other controls keep the
// font they had. Throws ConversionError after the face was set when the size or
// character set is not a decimal number.
void ApplyFontSettings(QWidget* window, const TextStore& store);

} // namespace ppu
