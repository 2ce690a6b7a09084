#include "NumericInput.h"

#include "ConversionError.h"

namespace ppu {

bool NumberKeyPasses(QChar typed, bool allowMinus)
{
    const char16_t c = typed.unicode();
    return c == 8 || c == 13 || c == 127 || (c >= u'0' && c <= u'9') || (allowMinus && c == u'-');
}

QString CheckValueText(const QString& text, const NumericRule& rule)
{
    QString result = text;
    if (DecimalOrThrow(result) > rule.upper)
        result = QString::number(rule.upper);
    if (DecimalOrThrow(result.trimmed()) < rule.lower)
        result = QString::number(rule.lower);
    return result;
}

} // namespace ppu
