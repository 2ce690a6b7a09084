#pragma once

#include <QString>

#include <stdexcept>

namespace ppu {

class TextStore;

// A value that cannot be used where a number is needed (a font size, a numeric box of a
// parameter form, an address part). The window that meets it reports it in an error box
// and skips the rest of that handler. The message is a language key with the offending
// value (and, where it helps, the values allowed), so that it is shown in the user's
// language.
class ConversionError : public std::runtime_error {
public:
    ConversionError(QString key, QString value, QString allowed = {});

    const QString& Key() const { return key_; }
    const QString& Value() const { return value_; }
    // The key's text in the current language with "%1" replaced by the value and "%2"
    // by the values allowed.
    QString Describe(const TextStore& texts) const;

private:
    QString key_;
    QString value_;
    QString allowed_;
};

// Decimal text to an integer (blanks around it allowed); throws ConversionError with
// "_Err_NotInteger" for anything else, empty text included.
int DecimalOrThrow(const QString& text);

} // namespace ppu
