/*
 * Carries an unusable value with its language key as an exception, and looks up the user's text
 * when Describe is called.
 */
#include "ConversionError.h"

#include "ByteText.h"
#include "TextStore.h"

namespace ppu {

// The base is initialised before the members, so key and value are read before they are moved.
ConversionError::ConversionError(QString key, QString value, QString allowed)
    : std::runtime_error((key + QStringLiteral(": ") + value).toStdString()), key_(std::move(key)),
      value_(std::move(value)), allowed_(std::move(allowed))
{
}

QString ConversionError::Describe(const TextStore& texts) const
{
    QString text = texts.Global(key_);
    if (text.isEmpty())
        text = texts.TextOf(key_);
    // A value pasted from a large text is quoted by its start only.
    return text.replace(QStringLiteral("%1"), Excerpt(value_)).replace(QStringLiteral("%2"), allowed_);
}

// Numbers beyond the int range throw too, 2147483648 for instance; the exception keeps the
// untrimmed text.
int DecimalOrThrow(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("_Err_NotInteger"), text);
    return value;
}

} // namespace ppu
