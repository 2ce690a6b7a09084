// The code page conversions on Linux: Qt's converters (ICU), and the code page of
// the system chosen from the locale, since Linux has no ANSI code page of its own.
#include "AnsiCodePage.h"
#include "AnsiCodePageConverter.h"

#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace ppu::AnsiCodePage {
namespace {

// Encodes character by character (a surrogate pair as one). A character the code page
// cannot hold goes to failed(index, character): when it returns true a '?' stands for
// it and the walk goes on, otherwise the walk stops there.
template <typename OnFailure>
QByteArray encodeEach(const QString& text, const QByteArray& codePage, OnFailure failed)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    // A converter counts its errors until it is made anew.
    std::optional<QStringEncoder> encoder(std::in_place, codePage.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView piece = QStringView(text).mid(i, length);
        const QByteArray bytes = encoder->encode(piece);
        // The converter may stand its substitution character in for a character
        // without saying so.
        const bool substituted = bytes == "\x1a" && piece != u"\x1a";
        if (encoder->hasError() || bytes.isEmpty() || substituted) {
            if (!failed(i, piece))
                return out;
            out.append('?');
            encoder.emplace(codePage.constData());
        } else {
            out.append(bytes);
        }
        i += length - 1;
    }
    return out;
}

} // namespace

bool Converter::Known(const QByteArray& name)
{
    return !name.isEmpty() && QStringEncoder(name.constData()).isValid();
}

void SelectForSystem()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> environment;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", OverrideVariable})
        environment.insert(QLatin1String(variable), system.value(QLatin1String(variable)));
    Select(Choose(environment, QLocale::system()));
}

Encoded EncodeChecked(const QString& text, const QByteArray& codePage)
{
    Encoded result;
    QStringEncoder whole(codePage.constData());
    if (!whole.isValid()) {
        result.bytes = text.toLatin1();
        return result;
    }
    result.bytes = whole.encode(text);
    if (!whole.hasError())
        return result;
    // Something did not fit: find the first character that does not.
    result.bytes = encodeEach(text, codePage, [&](qsizetype at, QStringView piece) {
        result.failedAt = at;
        result.failed = piece.toString();
        return false;
    });
    if (!result.Ok())
        result.bytes.clear();
    return result;
}

Encoded EncodeChecked(const QString& text)
{
    return EncodeChecked(text, Current());
}

QByteArray Encode(const QString& text, const QByteArray& codePage)
{
    QStringEncoder whole(codePage.constData());
    if (!whole.isValid())
        return text.toLatin1();
    const QByteArray bytes = whole.encode(text);
    if (!whole.hasError())
        return bytes;
    // A character the code page cannot carry becomes one '?', as the Windows
    // conversion does, instead of the converter's substitution control character.
    return encodeEach(text, codePage, [](qsizetype, QStringView) { return true; });
}

QString Decode(const QByteArray& bytes, const QByteArray& codePage)
{
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray Encode(const QString& text)
{
    return Encode(text, Current());
}

QString Decode(const QByteArray& bytes)
{
    return Decode(bytes, Current());
}

} // namespace ppu::AnsiCodePage
