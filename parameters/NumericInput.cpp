/*
 * Checks and corrects what is typed into numeric boxes, from the single key up to the finished
 * text. CheckValueText pulls a value to its limits when a box is left, while RequireWithinLimits
 * refuses it at storing time.
 */
#include "NumericInput.h"

#include "ConversionError.h"
#include "TestTexts.h"

#include <algorithm>

namespace ppu {

bool NumberKeyPasses(QChar typed, bool allowMinus)
{
    const char16_t c = typed.unicode();
    return c == 8 || c == 13 || c == 127 || (c >= u'0' && c <= u'9') || (allowMinus && c == u'-');
}

bool IsWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype start = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    // Nothing after the optional sign: an empty text or a lone "-" is no number.
    if (t.size() <= start)
        return false;
    for (qsizetype i = start; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    }
    return true;
}

QString CheckValueText(const QString& text, const NumericRule& rule)
{
    QString result = text;
    if (DecimalOrThrow(result) > rule.upper)
        result = QString::number(rule.upper);
    // Tests the text already cut to the upper limit; with 0 to 65535, "70000" has become "65535"
    // here.
    if (DecimalOrThrow(result.trimmed()) < rule.lower)
        result = QString::number(rule.lower);
    return result;
}

LabelSizeRules LabelSizeRulesFor(int paperWidth)
{
    LabelSizeRules rules;
    rules.width.lower = TestTexts::MinimumLabelSize;
    // Keeps upper from falling below lower when the paper is narrower than the smallest label.
    rules.width.upper = std::max(TestTexts::MinimumLabelSize, paperWidth);
    rules.height.lower = TestTexts::MinimumLabelSize;
    rules.height.upper = TestTexts::MaximumLabelHeight;
    return rules;
}

void RequireWithinLimits(const QString& text, const NumericRule& rule)
{
    if (!rule.clamp)
        return;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok && (value < rule.lower || value > rule.upper))
        throw ConversionError(QStringLiteral("_Err_OutOfRange"), text.trimmed(),
                              QStringLiteral("%1-%2").arg(rule.lower).arg(rule.upper));
}

} // namespace ppu
