#pragma once

#include <QChar>
#include <QString>

namespace ppu {

// The limits of a numeric box of a parameter form.
struct NumericRule {
    int lower = 0;
    int upper = 65535;
    bool clamp = true;       // leaving the box applies the limits
    bool allowMinus = false; // the key filter lets the minus sign through
};

// The key filter of numeric boxes (CheckImportNumber): Backspace (8), Enter (13), the
// digits and the character 127 pass, the minus sign only when the rule allows it.
bool NumberKeyPasses(QChar typed, bool allowMinus = false);

// True when the text is a whole decimal number of any size: digits with an optional sign,
// blanks around them allowed. A number too large for an int is still a number (outside
// any limit), not a text that is none.
bool IsWholeNumber(const QString& text);

// The text a numeric box holds after it is left (CheckValue): above the upper limit it
// becomes the upper limit, then below the lower limit it becomes the lower limit; other
// texts stay as typed. Throws ConversionError when the text is not a number.
QString CheckValueText(const QString& text, const NumericRule& rule);

// What Set refuses to store: a number outside the limits of a box that applies them (typed
// and not yet left, or given to the command-line tool) throws ConversionError with
// "_Err_OutOfRange". Text that is no number is left to the store, which reports it.
void RequireWithinLimits(const QString& text, const NumericRule& rule);

// The limits of the label test text's two size fields, in millimetres: the width from the
// smallest label size up to the printer's paper width (never below the smallest), the
// height from the smallest size up to the longest label. The label dialog's boxes and
// printer-cli's --width and --height keep to the same limits.
struct LabelSizeRules {
    NumericRule width;
    NumericRule height;
};
LabelSizeRules LabelSizeRulesFor(int paperWidth);

} // namespace ppu
